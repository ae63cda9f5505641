#pragma once

#include <juce_core/juce_core.h>

#include <complex>
#include <vector>

namespace orvalune
{
// A headphone correction as parametric-EQ text files describe it: a preamp and a chain of
// second-order filters, each designed with the audio EQ cookbook formulas in double precision.
struct ParametricEq
{
    struct Coefficients
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0; // normalised: a0 = 1
    };

    struct Band
    {
        enum class Type
        {
            peak,
            lowShelf,
            highShelf,
            lowPass,
            highPass,
            notch
        };

        // What sets the band's width; each gives the cookbook's alpha a different way.
        enum class Width
        {
            q,
            octaves,   // the bandwidth between the -3 dB points (or the half-gain points of a peak)
            slopeDb    // a shelf's steepness in dB per octave: 12 dB is the cookbook's S = 1
        };

        Type type = Type::peak;
        juce::String keyword; // as the file wrote it ("PK", "LSC"), so that the band is written back the same way
        double frequency = 1000.0;
        double gainDb = 0.0;
        Width width = Width::q;
        double widthValue = 0.70710678118654752;
        int line = 0; // in the file it came from, for refusals that depend on the sampling rate

        bool usesGain() const noexcept { return type == Type::peak || type == Type::lowShelf || type == Type::highShelf; }
        Coefficients design (double sampleRate) const noexcept;
        // One line of the text format ("ON PK Fc 105 Hz Gain -2.3 dB Q 0.7"), exact to the last bit.
        juce::String toText() const;
    };

    double preampDb = 0.0;
    std::vector<Band> bands;

    // Why the EQ cannot run at this rate (a band at or above Nyquist), or an empty string.
    juce::String refusalAt (double sampleRate) const;

    // The preamp as a factor.
    double preampGain() const noexcept;
    // Every band's coefficients at this rate, in order.
    std::vector<Coefficients> sections (double sampleRate) const;

    // The complex response of the preamp and every band at frequency `hz`.
    std::complex<double> response (double hz, double sampleRate) const noexcept;

    // The whole EQ in the text format, as it is saved with a session.
    juce::String toText() const;

    static juce::String formatNumber (double value);
};
} // namespace orvalune
