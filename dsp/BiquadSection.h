#pragma once

namespace orvalune
{
// One second-order IIR section in direct form I, single precision. The leading denominator
// coefficient is 1 and not stored.
class BiquadSection
{
public:
    void setCoefficients (float b0, float b1, float b2, float a1, float a2) noexcept;
    void processInPlace (float* samples, int count) noexcept;
    void resetState() noexcept;
    void clear() noexcept;

private:
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};
} // namespace orvalune
