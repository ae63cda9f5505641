#pragma once

#include "processor/OrvaluneAudioProcessor.h"

#include <memory>
#include <random>

namespace orvalune::test
{
using Host = OrvaluneAudioProcessor::Host;

// A processor set up as a host would: bus layout, rate, and (optionally) prepareToPlay.
inline std::unique_ptr<OrvaluneAudioProcessor> makeProcessor (const juce::AudioChannelSet& input,
                                                              const juce::AudioChannelSet& output,
                                                              Host host = Host::other, bool prepare = true,
                                                              double sampleRate = 48000.0)
{
    auto processor = std::make_unique<OrvaluneAudioProcessor> (host);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    if (! processor->setBusesLayout (layout))
        return nullptr;
    processor->setRateAndBufferSizeDetails (sampleRate, 512);
    if (prepare)
        processor->prepareToPlay (sampleRate, 512);
    return processor;
}

inline std::unique_ptr<OrvaluneAudioProcessor> makeProcessor (int inputs, int outputs = 2,
                                                              Host host = Host::other, bool prepare = true,
                                                              double sampleRate = 48000.0)
{
    return makeProcessor (juce::AudioChannelSet::discreteChannels (inputs),
                          juce::AudioChannelSet::discreteChannels (outputs), host, prepare, sampleRate);
}

// The Neumann KU 100 set the project ships, as a SOFA file.
inline juce::String ku100SofaPath()
{
    return juce::File (ORVALUNE_TEST_SOURCE_DIR).getChildFile ("resources/hrir/HRIR_L2354.sofa").getFullPathName();
}

inline juce::AudioBuffer<float> noise (int channels, int samples, unsigned seed, float peak = 0.5f)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-peak, peak);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, uniform (generator));
    return buffer;
}

// Feeds `input` through the processor in blocks of `blockSize` and returns what comes out
// (all channels of the host buffer).
inline juce::AudioBuffer<float> processInBlocks (OrvaluneAudioProcessor& processor,
                                                 const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, input.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        processor.processBlock (block, midi);
    }
    return output;
}

inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels,
                            int start = 0)
{
    float worst = 0.0f;
    for (int c = 0; c < channels; ++c)
        for (int i = start; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return worst;
}
} // namespace orvalune::test
