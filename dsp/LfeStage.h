#pragma once

#include "dsp/LfeLowpass.h"

#include <array>

namespace orvalune
{
// Low-passes the LFE channels of the layout in force (up to two, for 22.2) before they are
// panned, and cross-fades over one block whenever the filter is switched or an LFE channel
// moves, so neither change clicks. Audio thread only; every buffer is sized at construction.
class LfeStage
{
public:
    static constexpr int noChannel = -100;
    static constexpr int maxBlockSize = 8192;

    // New coefficients for both filters; their states carry on.
    void configure (float sampleRate) noexcept;

    // The layout's LFE channels; a move is cross-faded in the next block.
    void setChannels (int firstLfe, int secondLfe) noexcept;
    // Makes the channels set last count as already in force, so no cross-fade follows.
    void adoptChannels() noexcept;

    // 0 = off, anything else = on. A change is cross-faded in the next block.
    void setFilterType (int type) noexcept;
    int getFilterType() const noexcept { return filterType; }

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
    int filterType = 0;
    bool filterChanged = false;
};
} // namespace orvalune
