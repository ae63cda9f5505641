#pragma once

#include "dsp/Partitioning.h"

#include <array>

namespace orvalune
{
// One sample of the one-pole glide that output gains and panning weights follow on their way to
// a new value: 0.5 % of the remaining distance per sample, about 200 samples to settle.
// Computed in double so that every glide lands on the same floats, whichever gain it moves.
inline float glideStep (float current, float target) noexcept
{
    return (float) (0.995 * current + 0.005 * target);
}

// The same glide in closed form: n samples after leaving `start`, a weight is at
// target + (start - target) * glideRemaining[n]. Each sample then depends on the start alone, not
// on the sample before it, so that a block's samples are computed side by side: a tracked head
// keeps many weights gliding in every block, which one dependent step after the other would
// make several times as costly as the rest of the block. It rounds differently from
// glideStep, in the last bits.
inline constexpr std::array<float, maxBlockSize + 1> glideRemaining = []
{
    std::array<float, maxBlockSize + 1> remaining {};
    double power = 1.0;
    for (auto& r : remaining)
    {
        r = (float) power;
        power *= 0.995;
    }
    return remaining;
}();
} // namespace orvalune
