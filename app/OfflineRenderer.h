#pragma once

#include "app/HeadMotion.h"
#include "processor/OrvaluneAudioProcessor.h"

#include <functional>
#include <optional>
#include <vector>

namespace orvalune
{
// Drives the plug-in's processor over a whole file's worth of audio, block by block as a host
// would, and streams out the binaural result time-aligned with the input: the processor's
// latency is removed, and the output runs on past the input's end by the filter tail so that
// nothing is cut.
class OfflineRenderer
{
public:
    struct Options
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        int layoutId = 0;
        std::optional<int> variant;    // of the built-in responses; none: the processor's default
        bool lfeLowpass = false;
        float gainDecibels = 0.0f;
        std::vector<int> soloChannels; // 0-based
        juce::String sofaPath;         // empty: the built-in responses
        HeadMotion headMotion;         // from the input's first sample; straight ahead by default
        juce::String headphoneEqPath;  // empty: no headphone correction
    };

    // Fills numSamples samples of channels 0..numChannels-1, starting at input sample `position`.
    using Source = std::function<bool (float* const* channels, int numChannels, juce::int64 position, int numSamples)>;
    // Takes the next numSamples samples of the left and right ear.
    using Sink = std::function<bool (const float* const* ears, int numSamples)>;
    using Progress = std::function<void (juce::int64 samplesDone, juce::int64 samplesTotal)>;

    enum class Status
    {
        done,
        sourceFailed,
        sinkFailed
    };

    // The processor's panner weights and output gain glide towards their targets for about
    // 2900 samples after they are set, and the channel and LFE fades take one block. The pre-roll
    // is silence rendered after set-up, at least this long and a whole number of blocks, so that
    // every glide has settled (and is snapped to its target at a block start) before the input
    // begins. The engine is linear and time-invariant, so silence in front changes nothing else.
    static constexpr int minPreRollLength = 4096;

    explicit OfflineRenderer (Options options);

    // Sets a processor up as a host would for these options (the head motion aside), for blocks
    // of up to options.blockSize samples, and reads the SOFA file if one is given. False when the
    // SOFA file or the headphone correction is refused.
    static bool setUp (OrvaluneAudioProcessor& processor, const Options& options);

    // setUp() for the processor, then renders the pre-roll.
    bool prepare();

    // After prepare(): how many input channels render() reads (those of the layout), and how
    // many samples the output runs on past the input.
    int getNumInputChannels() const noexcept;
    int getTailLength() const noexcept;

    // After prepare(): renders inputLength samples pulled from `source` into inputLength +
    // getTailLength() samples pushed to `sink`.
    Status render (juce::int64 inputLength, const Source& source, const Sink& sink, const Progress& progress = {});

    // After prepare(): the same for audio held in memory.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input);

    const OrvaluneAudioProcessor& getProcessor() const noexcept { return processor; }


private:
    // Runs one block through the processor; the input channels must be filled already. The
    // head is where the motion has it at `inputPosition`, the input sample the block starts at.
    void processBlock (int numSamples, juce::int64 inputPosition);

    Options options;
    OrvaluneAudioProcessor processor { OrvaluneAudioProcessor::Host::other };
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    int alignmentPadding = 0; // silence between the pre-roll and the input
};
} // namespace orvalune
