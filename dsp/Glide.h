#pragma once

namespace orvalune
{
// One sample of the one-pole glide that output gains and panning weights follow on their way to
// a new value: 0.5 % of the remaining distance per sample, about 200 samples to settle.
// Computed in double so that every glide lands on the same floats, whichever gain it moves.
inline float glideStep (float current, float target) noexcept
{
    return (float) (0.995 * current + 0.005 * target);
}
} // namespace orvalune
