#pragma once

#include "dsp/ParametricEq.h"

#include <cmath>
#include <complex>

// The response a cookbook biquad must have, from its analog prototype and the bilinear
// transform (prewarped at the band's frequency), written out here independently of the design
// code: H(z) at frequency f equals H(s) at s = j tan(pi f / fs) / tan(pi f0 / fs).
namespace orvalune::test
{
inline double prototypeQ (const ParametricEq::Band& band, double sampleRate)
{
    const double pi = 3.14159265358979323846;
    const double a = std::pow (10.0, band.gainDb / 40.0);
    const double w0 = 2.0 * pi * band.frequency / sampleRate;
    switch (band.width)
    {
        case ParametricEq::Band::Width::q: return band.widthValue;
        case ParametricEq::Band::Width::octaves:
            return 1.0 / (2.0 * std::sinh (std::log (2.0) / 2.0 * band.widthValue * w0 / std::sin (w0)));
        case ParametricEq::Band::Width::slopeDb:
            return 1.0 / std::sqrt ((a + 1.0 / a) * (12.0 / band.widthValue - 1.0) + 2.0);
    }
    return 0.0;
}

inline std::complex<double> prototypeResponse (const ParametricEq::Band& band, double hz, double sampleRate)
{
    using Type = ParametricEq::Band::Type;
    const double pi = 3.14159265358979323846;
    const std::complex<double> s (0.0, std::tan (pi * hz / sampleRate) / std::tan (pi * band.frequency / sampleRate));
    const double q = prototypeQ (band, sampleRate);
    const double a = std::pow (10.0, band.gainDb / 40.0);
    const double ra = std::sqrt (a);
    const auto s2 = s * s;
    switch (band.type)
    {
        case Type::peak: return (s2 + s * (a / q) + 1.0) / (s2 + s / (a * q) + 1.0);
        case Type::lowShelf: return a * (s2 + (ra / q) * s + a) / (a * s2 + (ra / q) * s + 1.0);
        case Type::highShelf: return a * (a * s2 + (ra / q) * s + 1.0) / (s2 + (ra / q) * s + a);
        case Type::lowPass: return 1.0 / (s2 + s / q + 1.0);
        case Type::highPass: return s2 / (s2 + s / q + 1.0);
        case Type::notch: return (s2 + 1.0) / (s2 + s / q + 1.0);
    }
    return 1.0;
}

inline std::complex<double> prototypeResponse (const ParametricEq& eq, double hz, double sampleRate)
{
    std::complex<double> h = std::pow (10.0, eq.preampDb / 20.0);
    for (const auto& band : eq.bands)
        h *= prototypeResponse (band, hz, sampleRate);
    return h;
}
} // namespace orvalune::test
