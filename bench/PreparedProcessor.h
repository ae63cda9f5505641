#pragma once

#include "processor/OrvaluneAudioProcessor.h"

#include <random>

// A processor set up as a host would for `inputs` channels in and the two ears out.
inline void prepareAsHost (OrvaluneAudioProcessor& processor, int inputs, double sampleRate, int blockSize)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (inputs));
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

// One block of uniform noise at -6 dBFS peak on every channel, the same in every run.
inline juce::AudioBuffer<float> noiseBlock (int channels, int blockSize)
{
    juce::AudioBuffer<float> block (channels, blockSize);
    std::mt19937 random (1);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (c, i, uniform (random));
    return block;
}
