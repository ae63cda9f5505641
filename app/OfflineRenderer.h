#pragma once

#include "processor/OrvaluneAudioProcessor.h"

namespace orvalune
{
// Drives the plug-in's processor over a whole file's worth of audio, as a host would, and
// returns the binaural result time-aligned with the input: the processor's latency is
// removed, and the output runs on past the input's end by the filter tail so nothing is cut.
class OfflineRenderer
{
public:
    struct Options
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        int inputConfiguration = OrvaluneAudioProcessor::noConfiguration; // -1 = automatic choice
    };

    explicit OfflineRenderer (Options options);

    // Renders `input` (one channel per loudspeaker) into two ear channels.
    // Returns an empty buffer when the processor cannot take the input's channel count.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input);

    OrvaluneAudioProcessor& getProcessor() noexcept { return processor; }

private:
    static int hostChannelCountFor (int numChannels);

    Options options;
    OrvaluneAudioProcessor processor { OrvaluneAudioProcessor::Host::other };
};
} // namespace orvalune
