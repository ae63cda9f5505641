#pragma once

#include "processor/HeadTracker.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace orvalune
{
// Reads the 14-bit control changes that MIDI head trackers send, on any channel: yaw on CC 16
// (most significant 7 bits) and 48 (least significant), pitch on 17 and 49, roll on 18 and 50.
// The 14-bit value 0..16383 spans -180..180 degrees on every axis (pitch is then held to
// -90..90). As MIDI has it, a most significant part clears the least significant one, so a
// tracker sending only the coarse controllers is read at 128 steps. Audio thread only.
class MidiHeadTrackingDecoder
{
public:
    static constexpr int firstCoarseController = 16;
    static constexpr int firstFineController = 48;

    static float degreesFor (int fourteenBitValue) noexcept;

    void read (const juce::MidiBuffer& midi, HeadTracker& tracker) noexcept;

private:
    std::array<int, HeadTracker::numAxes> coarse {};
    std::array<int, HeadTracker::numAxes> fine {};
};
} // namespace orvalune
