#include "dsp/ParametricEq.h"

#include <charconv>
#include <cmath>

namespace orvalune
{
namespace
{
constexpr double pi = 3.14159265358979323846;

double alphaOf (const ParametricEq::Band& band, double w0, double a) noexcept
{
    const double sinW0 = std::sin (w0);
    switch (band.width)
    {
        case ParametricEq::Band::Width::q:
            return sinW0 / (2.0 * band.widthValue);
        case ParametricEq::Band::Width::octaves:
            return sinW0 * std::sinh (std::log (2.0) / 2.0 * band.widthValue * w0 / sinW0);
        case ParametricEq::Band::Width::slopeDb:
        {
            const double s = band.widthValue / 12.0;
            return sinW0 / 2.0 * std::sqrt ((a + 1.0 / a) * (1.0 / s - 1.0) + 2.0);
        }
    }
    return sinW0 / std::sqrt (2.0);
}
} // namespace

ParametricEq::Coefficients ParametricEq::Band::design (double sampleRate) const noexcept
{
    using std::cos;
    using std::sqrt;
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * frequency / sampleRate;
    const double c = cos (w0);
    const double alpha = alphaOf (*this, w0, a);

    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (type)
    {
        case Type::peak:
            b0 = 1 + alpha * a, b1 = -2 * c, b2 = 1 - alpha * a;
            a0 = 1 + alpha / a, a1 = -2 * c, a2 = 1 - alpha / a;
            break;
        case Type::lowShelf:
        {
            const double k = 2 * sqrt (a) * alpha;
            b0 = a * ((a + 1) - (a - 1) * c + k), b1 = 2 * a * ((a - 1) - (a + 1) * c), b2 = a * ((a + 1) - (a - 1) * c - k);
            a0 = (a + 1) + (a - 1) * c + k, a1 = -2 * ((a - 1) + (a + 1) * c), a2 = (a + 1) + (a - 1) * c - k;
            break;
        }
        case Type::highShelf:
        {
            const double k = 2 * sqrt (a) * alpha;
            b0 = a * ((a + 1) + (a - 1) * c + k), b1 = -2 * a * ((a - 1) + (a + 1) * c), b2 = a * ((a + 1) + (a - 1) * c - k);
            a0 = (a + 1) - (a - 1) * c + k, a1 = 2 * ((a - 1) - (a + 1) * c), a2 = (a + 1) - (a - 1) * c - k;
            break;
        }
        case Type::lowPass:
            b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
            a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
        case Type::highPass:
            b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
            a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
        case Type::notch:
            b0 = 1, b1 = -2 * c, b2 = 1;
            a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
    }
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

juce::String ParametricEq::formatNumber (double value)
{
    // The shortest decimal that reads back as the same double, so that a saved EQ restores bit
    // for bit and still reads as the file's own "105" or "-2.3".
    char text[400];
    const auto end = std::to_chars (text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return juce::String (text, (size_t) (end - text));
}

juce::String ParametricEq::Band::toText() const
{
    juce::String text = "ON " + keyword;
    if (width == Width::slopeDb)
        text << " " << formatNumber (widthValue) << " dB";
    text << " Fc " << formatNumber (frequency) << " Hz";
    if (usesGain())
        text << " Gain " << formatNumber (gainDb) << " dB";
    if (width == Width::q)
        text << " Q " << formatNumber (widthValue);
    else if (width == Width::octaves)
        text << " BW Oct " << formatNumber (widthValue);
    return text;
}

juce::String ParametricEq::toText() const
{
    juce::String text = "Preamp: " + formatNumber (preampDb) + " dB\n";
    for (size_t i = 0; i < bands.size(); ++i)
        text << "Filter " << (int) i + 1 << ": " << bands[i].toText() << "\n";
    return text;
}

juce::String ParametricEq::refusalAt (double sampleRate) const
{
    for (const auto& band : bands)
        if (band.frequency >= sampleRate / 2.0)
            return "line " + juce::String (band.line) + ": Fc " + formatNumber (band.frequency) + " Hz is at or above "
                   + formatNumber (sampleRate / 2.0) + " Hz, half the sampling rate of " + formatNumber (sampleRate) + " Hz";
    return {};
}

double ParametricEq::preampGain() const noexcept
{
    return std::pow (10.0, preampDb / 20.0);
}

std::vector<ParametricEq::Coefficients> ParametricEq::sections (double sampleRate) const
{
    std::vector<Coefficients> result;
    for (const auto& band : bands)
        result.push_back (band.design (sampleRate));
    return result;
}

std::complex<double> ParametricEq::response (double hz, double sampleRate) const noexcept
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * hz / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    std::complex<double> h = preampGain();
    for (const auto& band : bands)
    {
        const auto k = band.design (sampleRate);
        h *= (k.b0 + k.b1 * z1 + k.b2 * z2) / (1.0 + k.a1 * z1 + k.a2 * z2);
    }
    return h;
}
} // namespace orvalune
