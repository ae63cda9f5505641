#pragma once

#include "app/ChannelResponses.h"

#include <array>

namespace orvalune
{
// HeSuVi's 14-channel impulse file for 7.1: for each of the seven main speakers the response
// to the ear on its own side and to the opposite ear, in HeSuVi's channel order
//   0 FL→left   1 FL→right   2 SL→left   3 SL→right   4 RL→left   5 RL→right   6 FC→left
//   7 FR→right  8 FR→left    9 SR→right 10 SR→left   11 RR→right 12 RR→left   13 FC→right
// (PipeWire's HeSuVi sink reads the same order). The file has no LFE responses: HeSuVi and
// PipeWire render the LFE through the centre's pair.
class HesuviFile
{
public:
    static constexpr int numChannels = 14;

    struct Slot
    {
        juce::AudioChannelSet::ChannelType type;
        int leftEarChannel;
        int rightEarChannel;
    };
    static const std::array<Slot, 7>& slots();

    // True for the 7.1 configurations: all seven speakers and one LFE.
    static bool suits (int layoutId);
    static bool suitsRate (int sampleRate) { return sampleRate == 44100 || sampleRate == 48000; }

    // The file's channels, as long as the longest of the seven speakers' responses.
    static juce::AudioBuffer<float> build (int layoutId, const ChannelResponses& responses);
};
} // namespace orvalune
