#pragma once

#include "dsp/BinauralConvolver.h"
#include "dsp/HeadOrientation.h"
#include "dsp/LfeStage.h"
#include "dsp/VirtualSpeakerPanner.h"
#include "layouts/ChannelRouting.h"
#include "processor/ProcessorLimits.h"
#include "processor/SettingsExchange.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace orvalune
{
// The steps of one block, on the audio thread: fades for channels joining or leaving the
// layout, the LFE low-pass, activity metering, panning onto the grid, convolution into the two
// ears (the engine applies the headphone correction too), the output gain glide, the bypass
// cross-fade, and silence on further outputs. Owns the engine and every buffer these steps use,
// all sized at construction. When the host's channels are not in the configuration's speaker
// order, or its first two outputs are not the buffer's first two channels, the steps run on a
// copy in speaker order and the ears are copied back to the host's first two outputs.
class RenderChain
{
public:
    static constexpr int activityHoldSamples = 10240;
    static constexpr float activityThreshold = 0.0001f;

    explicit RenderChain (float initialGain);

    // Takes over the settings a block delivered.
    void apply (const SettingsExchange::Delivery& delivery) noexcept;

    // The listener's head for the blocks that follow: every speaker, LFE included, is panned to
    // where it is heard from there, and the panners' glide carries the move.
    void setHeadOrientation (const HeadOrientation& orientation) noexcept;

    // Renders the block in place: the ears on channels 0 and 1, silence on further outputs up
    // to numOutputChannels; bypassed, the input passes through undelayed.
    void process (juce::AudioBuffer<float>& buffer, bool bypassed, int numInputChannels, int numOutputChannels,
                  float gainTarget) noexcept;

    // Signal-present hold counter of an input channel, in blocks; 0 = idle. Any thread.
    int getChannelActivity (int channel) const noexcept;

    BinauralConvolver& getEngine() noexcept { return engine; }
    const BinauralConvolver& getEngine() const noexcept { return engine; }
    HeadphoneEqStage& getHeadphoneEq() noexcept { return engine.getHeadphoneEq(); }

private:
    void renderSteps (juce::AudioBuffer<float>& buffer, bool bypassedNow, int numInputChannels, float gainTarget) noexcept;
    void gatherSpeakers (const juce::AudioBuffer<float>& chunk) noexcept;
    void scatterEars (juce::AudioBuffer<float>& chunk, int numOutputChannels) noexcept;
    void passThrough (juce::AudioBuffer<float>& buffer, int numInputChannels) noexcept;
    void crossFadeBypass (juce::AudioBuffer<float>& buffer, bool toBypassed, int numInputChannels,
                          float gainTarget) noexcept;
    void renderChunk (juce::AudioBuffer<float>& buffer, float gainTarget) noexcept;
    void aimSpeakers() noexcept;
    void fadeChannels (juce::AudioBuffer<float>& buffer, int layoutChannels) noexcept;
    void meterActivity (const juce::AudioBuffer<float>& buffer) noexcept;
    void decayActivity (int numSamples) noexcept;
    void panAndConvolve (juce::AudioBuffer<float>& buffer) noexcept;
    void applyOutputGain (juce::AudioBuffer<float>& buffer, float target) noexcept;

    BinauralConvolver engine;
    std::array<VirtualSpeakerPanner, maxInputChannels> panners;
    LfeStage lfeStage;
    juce::AudioBuffer<float> buses { grid::numDirections, maxBlockSize };
    juce::AudioBuffer<float> scratch { numBinauralOutputs, maxBlockSize }; // the dry signal of a bypass fade, a spare ear
    std::array<std::atomic<int>, maxInputChannels> channelActivity {};
    // The host's channels in the configuration's speaker order, when the host's order differs.
    juce::AudioBuffer<float> speakers { maxInputChannels, maxBlockSize };
    BusChannels inputBus;
    std::array<int, 2> earChannels { 0, 1 };
    ChannelRouting routing;

    int numLayoutChannels = 0;
    int numActiveChannels = 0; // the layout's, plus those still fading out
    std::array<float, maxInputChannels> speakerAzimuth {};
    std::array<float, maxInputChannels> speakerElevation {};
    bool aimPanners = false;
    HeadOrientation head;
    float gainCurrent;
    int sampleRate = 48000; // the rate the LFE filters are designed for
    bool bypassed = false;
};
} // namespace orvalune
