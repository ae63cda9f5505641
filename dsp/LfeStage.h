#pragma once

#include "dsp/LfeLowpass.h"
#include "dsp/Partitioning.h"

#include <array>

namespace orvalune
{
// Whether the LFE channels are low-passed. Saved sessions carry the integer value; any value
// other than 0 means on and is kept as it is, so that a restored session saves back unchanged.
enum class LfeLowpassMode : int
{
    off = 0,
    on = 1
};

// Low-passes the LFE channels of the layout in force (up to two, for 22.2) before they are
// panned, and cross-fades over one block whenever the filter is switched or an LFE channel
// moves, so neither change clicks. Audio thread only; every buffer is sized at construction.
class LfeStage
{
public:
    static constexpr int noChannel = -100;

    // New coefficients for both filters; their states carry on.
    void configure (float sampleRate) noexcept;

    // The layout's LFE channels; a move is cross-faded in the next block.
    void setChannels (int firstLfe, int secondLfe) noexcept;
    // Makes the channels set last count as already in force, so no cross-fade follows.
    void adoptChannels() noexcept;

    // Switching the low-pass on or off is cross-faded in the next block. Only the on/off state
    // counts: a mode changed and changed back before that block switches nothing.
    void setMode (LfeLowpassMode mode) noexcept;
    bool isLowpassOn() const noexcept { return lowpassRequested; }

    void process (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    struct Slot
    {
        int channel = noChannel;         // the LFE channel of the layout in force
        int previousChannel = noChannel; // the one in force during the previous block
        LfeLowpass lowpass;
        std::array<float, maxBlockSize> scratch {};
        std::array<float, maxBlockSize> dry {}; // the plain signal, kept in the block of a switch
    };

    void crossFadeMove (Slot& slot, float* const* channels, int previous, int current, int n) noexcept;

    std::array<Slot, 2> slots;
    bool lowpassRequested = false;
    bool lowpassRunning = false; // what the stage did in the previous block
};
} // namespace orvalune
