#pragma once

namespace orvalune
{
// A complex spectrum stored as split real and imaginary parts, so that the multiply-add loops
// over it vectorise. How many bins it holds is up to the transform that fills it.
struct SplitSpectrum
{
    float* re;
    float* im;
};
} // namespace orvalune
