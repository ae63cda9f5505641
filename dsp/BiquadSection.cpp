/*
 * Runs a float buffer in place through one second-order section in double precision, keeping the
 * last two inputs and outputs across calls so successive blocks continue one signal.
 */
#include "dsp/BiquadSection.h"

namespace orvalune
{
void BiquadSection::setCoefficients (double newB0, double newB1, double newB2, double newA1, double newA2) noexcept
{
    b0 = newB0;
    b1 = newB1;
    b2 = newB2;
    a1 = newA1;
    a2 = newA2;
}

void BiquadSection::processInPlace (float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const double x = samples[i];
        const double y = b1 * x1 + b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        samples[i] = (float) y;
    }
}

void BiquadSection::resetState() noexcept
{
    x1 = x2 = y1 = y2 = 0;
}

void BiquadSection::clear() noexcept
{
    // All-zero coefficients make every output zero.
    setCoefficients (0, 0, 0, 0, 0);
    resetState();
}
} // namespace orvalune
