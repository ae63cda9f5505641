#include "app/OfflineRenderer.h"

namespace orvalune
{
OfflineRenderer::OfflineRenderer (Options optionsToUse) : options (optionsToUse) {}

int OfflineRenderer::hostChannelCountFor (int numChannels)
{
    // The smallest channel count hosts can give the plug-in that carries every input channel.
    for (int count : { 1, 2, 4, 6, 8, 10, 12, 14, 24 })
        if (count >= numChannels)
            return count;
    return 0;
}

juce::AudioBuffer<float> OfflineRenderer::render (const juce::AudioBuffer<float>& input)
{
    const int hostChannels = hostChannelCountFor (input.getNumChannels());
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (hostChannels));
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    if (hostChannels == 0 || ! processor.setBusesLayout (layout))
        return {};

    processor.setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    processor.prepareToPlay (options.sampleRate, options.blockSize);
    if (options.inputConfiguration != OrvaluneAudioProcessor::noConfiguration)
        processor.setInputConfiguration (options.inputConfiguration);

    const int latency = processor.getLatencySamples();
    const int tail = processor.getEngine().getActivePartitionCount() * BinauralConvolver::partitionLength;
    const int outputLength = input.getNumSamples() + tail;
    const int totalLength = outputLength + latency;

    juce::AudioBuffer<float> output (2, outputLength);
    juce::AudioBuffer<float> block (std::max (hostChannels, 2), options.blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < totalLength; start += options.blockSize)
    {
        const int n = std::min (options.blockSize, totalLength - start);
        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();
        const int available = std::max (0, std::min (n, input.getNumSamples() - start));
        for (int c = 0; c < input.getNumChannels() && available > 0; ++c)
            block.copyFrom (c, 0, input, c, start, available);

        processor.processBlock (block, midi);

        // Block sample 0 is output sample start - latency; earlier samples are the latency itself.
        const int skip = std::max (0, latency - start);
        if (skip < n)
            for (int ear = 0; ear < 2; ++ear)
                output.copyFrom (ear, start + skip - latency, block, ear, skip, n - skip);
    }
    return output;
}
} // namespace orvalune
