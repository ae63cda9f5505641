#pragma once

#include "app/OfflineRenderer.h"

#include <vector>

namespace orvalune
{
// The whole effect of a prepared renderer as one pair of impulse responses (left ear, right
// ear) per input channel, starting at time 0.
//
// For fixed settings the processor is a linear time-invariant system once it has settled: the
// panner weights and the output gain have glided to their targets and snapped, the LFE
// low-pass is switched in, and the filter set built for the rate has been taken over. The
// renderer's pre-roll brings it there before the first input sample (see OfflineRenderer), and
// its output is already time-aligned with its input. So one render of a unit impulse per
// channel, each in a window of its own, yields every response; the engine's 512 samples of
// latency are not in them.
class ChannelResponses
{
public:
    // Responses are cut where they have decayed below this level, relative to the peak of all
    // of them.
    static constexpr float decayFloorDecibels = -120.0f;

    // Renders the impulses through a freshly prepared renderer. Each window holds the filter
    // tail and `decayAllowanceSeconds` more for the tails of recursive stages (the LFE
    // low-pass); false when a response has not decayed below the floor by the end of its window.
    static bool measure (OfflineRenderer& renderer, double sampleRate, double decayAllowanceSeconds, ChannelResponses& result);

    int getNumChannels() const noexcept { return (int) responses.size(); }
    // Two channels, left and right ear, trimmed to their decay.
    const juce::AudioBuffer<float>& get (int channel) const { return responses[(size_t) channel]; }
    int getLongestLength() const noexcept;

private:
    std::vector<juce::AudioBuffer<float>> responses;
};
} // namespace orvalune
