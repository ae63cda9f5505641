#pragma once

#include "processor/OrvaluneAudioProcessor.h"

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
