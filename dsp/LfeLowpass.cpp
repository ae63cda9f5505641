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
    sampleRate = newSampleRate;
    const float corner = cutoff * 1.24f;
    const float c = 1.0f / std::tan (3.14159265358979323846f * corner / sampleRate);
    const float root2 = std::sqrt (2.0f);
    const float b0 = 1.0f / (1.0f + root2 * c + c * c);
    const float a1 = 2.0f * b0 * (1.0f - c * c);
    const float a2 = b0 * (1.0f - root2 * c + c * c);
    section1.setCoefficients (b0, 2.0f * b0, b0, a1, a2);
    section2.setCoefficients (b0, 2.0f * b0, b0, a1, a2);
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
