#pragma once

namespace orvalune
{
// One second-order IIR section in direct form I. The leading denominator coefficient is 1 and
// not stored. Coefficients and state are double: with poles close to z = 1 (a low corner at a
// high rate) single-precision arithmetic alone moves the DC gain by a tenth of a percent.
class BiquadSection
{
public:
    void setCoefficients (double b0, double b1, double b2, double a1, double a2) noexcept;
    void processInPlace (float* samples, int count) noexcept;
    void resetState() noexcept;
    void clear() noexcept;

private:
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};
} // namespace orvalune
