#include "app/OfflineRenderer.h"

namespace orvalune
{
OfflineRenderer::OfflineRenderer (Options optionsToUse) : options (std::move (optionsToUse)) {}

int OfflineRenderer::getNumInputChannels() const noexcept
{
    return SpeakerLayout::get (options.layoutId).numChannels;
}

int OfflineRenderer::getTailLength() const noexcept
{
    return processor.getEngine().getActivePartitionCount() * partition::length;
}

bool OfflineRenderer::setUp (OrvaluneAudioProcessor& processor, const Options& options)
{
    // Every layout's channel count is one that hosts can give the processor.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (SpeakerLayout::get (options.layoutId).numChannels));
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    const bool layoutAccepted = processor.setBusesLayout (layout);
    jassert (layoutAccepted);
    juce::ignoreUnused (layoutAccepted);

    // Everything that selects responses is set before prepareToPlay, whose filter-bank build
    // is then the only one; the configuration set first makes the automatic choice stand aside.
    processor.setInputConfiguration (options.layoutId);
    for (int channel : options.soloChannels)
        processor.setChannelSolo (channel, true, false);
    if (options.lfeLowpass)
        processor.setLfeLowpass (LfeLowpassMode::on);
    if (options.variant)
        processor.setBuiltinVariant (static_cast<BuiltinVariant> (*options.variant));
    if (options.sofaPath.isNotEmpty())
    {
        if (processor.setSofaFile (options.sofaPath) != 0)
            return false;
        processor.setHrirSource (HrirSource::sofa);
    }
    processor.getGainParameter().setValueNotifyingHost (GainParameter::normalisedFor (options.gainDecibels));

    processor.setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    processor.prepareToPlay (options.sampleRate, options.blockSize);
    // Made for the session's rate; its cross-fade in is over within the pre-roll.
    return options.headphoneEqPath.isEmpty() || processor.getHeadphoneEq().load (options.headphoneEqPath);
}

bool OfflineRenderer::prepare()
{
    if (! setUp (processor, options))
        return false;

    const int numChannels = getNumInputChannels();
    block.setSize (std::max (numChannels, numBinauralOutputs), options.blockSize);
    const int preRollBlocks = (minPreRollLength + options.blockSize - 1) / options.blockSize;
    for (int i = 0; i < preRollBlocks; ++i)
    {
        block.clear();
        processBlock (options.blockSize, 0);
    }

    // The engine convolves in steps of one partition. Starting the input on a step boundary,
    // whatever the block size, makes every block size round the same way: outputs are identical.
    alignmentPadding = (partition::length - (preRollBlocks * options.blockSize) % partition::length) % partition::length;
    return true;
}

void OfflineRenderer::processBlock (int numSamples, juce::int64 inputPosition)
{
    processor.getHeadTracking().getTracker().setOrientation (
        options.headMotion.at ((double) std::max ((juce::int64) 0, inputPosition) / options.sampleRate));
    juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), block.getNumChannels(), numSamples);
    processor.processBlock (view, midi);
}

OfflineRenderer::Status OfflineRenderer::render (juce::int64 inputLength, const Source& source, const Sink& sink,
                                                 const Progress& progress)
{
    const int numChannels = getNumInputChannels();
    const juce::int64 outputLength = inputLength + getTailLength();
    const juce::int64 delay = alignmentPadding + processor.getLatencySamples();
    const juce::int64 totalLength = delay + outputLength;

    // Block sample i is fed at time t = start + i: it carries input sample t - alignmentPadding
    // and brings out output sample t - delay.
    for (juce::int64 start = 0; start < totalLength; start += options.blockSize)
    {
        const int n = (int) std::min ((juce::int64) options.blockSize, totalLength - start);
        const juce::int64 inputStart = start - alignmentPadding;
        const int first = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, -inputStart);
        const int end = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, inputLength - inputStart);

        // The processor leaves the ears in channels 0 and 1; whatever the source does not
        // overwrite must be silence again.
        if (first > 0 || end < n || numChannels < block.getNumChannels())
            block.clear();
        if (first < end)
        {
            float* channels[SpeakerLayout::maxChannels];
            for (int c = 0; c < numChannels; ++c)
                channels[c] = block.getWritePointer (c, first);
            if (! source (channels, numChannels, inputStart + first, end - first))
                return Status::sourceFailed;
        }

        processBlock (n, inputStart);

        const int skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, delay - start);
        if (skip < n)
        {
            const float* ears[] = { block.getReadPointer (0, skip), block.getReadPointer (1, skip) };
            if (! sink (ears, n - skip))
                return Status::sinkFailed;
        }
        if (progress)
            progress (std::min (start + n, totalLength), totalLength);
    }
    return Status::done;
}

juce::AudioBuffer<float> OfflineRenderer::render (const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> output (numBinauralOutputs, input.getNumSamples() + getTailLength());
    int written = 0;

    render (
        input.getNumSamples(),
        [&input] (float* const* channels, int numChannels, juce::int64 position, int numSamples)
        {
            for (int c = 0; c < std::min (numChannels, input.getNumChannels()); ++c)
                std::copy_n (input.getReadPointer (c, (int) position), numSamples, channels[c]);
            return true;
        },
        [&output, &written] (const float* const* ears, int numSamples)
        {
            for (int ear = 0; ear < output.getNumChannels(); ++ear)
                output.copyFrom (ear, written, ears[ear], numSamples);
            written += numSamples;
            return true;
        });
    return output;
}
} // namespace orvalune
