#include "dsp/LfeLowpass.h"

#include <cmath>

namespace orvalune
{
LfeLowpass::LfeLowpass()
{
    configure (sampleRate);
}

void LfeLowpass::configure (float newSampleRate) noexcept
{
    const float corner = cutoff * 1.24f;
    // No rate at or below twice the corner has a design (0 or below would give NaN coefficients,
    // which would stay in the filter state for good): such a rate keeps the filter as it was.
    if (! (newSampleRate > 2.0f * corner) || ! std::isfinite (newSampleRate))
        return;

    sampleRate = newSampleRate;
    const double c = (double) (1.0f / std::tan (3.14159265358979323846f * corner / sampleRate));
    const double root2 = std::sqrt (2.0);
    const double b0 = 1.0 / (1.0 + root2 * c + c * c);
    const double a1 = 2.0 * b0 * (1.0 - c * c);
    const double a2 = b0 * (1.0 - root2 * c + c * c);
    section1.setCoefficients (b0, 2.0 * b0, b0, a1, a2);
    section2.setCoefficients (b0, 2.0 * b0, b0, a1, a2);
}

void LfeLowpass::processInPlace (float* samples, int count) noexcept
{
    section1.processInPlace (samples, count);
    section2.processInPlace (samples, count);
}

void LfeLowpass::resetState() noexcept
{
    section1.resetState();
    section2.resetState();
}
} // namespace orvalune
