#include "dsp/Resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace orvalune
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double audibleTop = 20000.0;

struct RateCase
{
    double fromRate, toRate;
};

std::ostream& operator<< (std::ostream& out, const RateCase& c) { return out << c.fromRate << " Hz to " << c.toRate << " Hz"; }

// A response with energy across the whole band, in samples: an impulse, a ringing resonance at a
// tenth of the rate and a louder one near the top of the band (above 24 kHz at 96 kHz, where a rate change
// to 48 kHz that did not filter first would fold it down to 4.8 kHz).
std::vector<float> response()
{
    constexpr int length = 1200, onset = 200;
    std::vector<float> taps (length, 0.0f);
    taps[onset] = 0.5f;
    for (int n = onset; n < length; ++n)
    {
        const double t = n - onset;
        taps[(size_t) n] += (float) (0.3 * std::exp (-t / 40.0) * std::sin (2.0 * pi * 0.1 * t)
                                     + 0.8 * std::exp (-t / 25.0) * std::sin (2.0 * pi * 0.45 * t));
    }
    return taps;
}

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// The ideal band-limited rate change, computed here on its own: every output sample is the
// input's interpolation at its instant through a Kaiser-windowed sinc, 120 dB down from the
// lower Nyquist frequency on and flat over the audible band, scaled like the resampler's output.
std::vector<double> windowedSincReference (const std::vector<float>& input, const RateCase& c, int outputLength)
{
    constexpr double attenuationDb = 120.0;
    const double nyquist = 0.5 * std::min (c.fromRate, c.toRate);
    const double cutoff = 0.5 * (audibleTop + nyquist);
    const double transition = nyquist - audibleTop;
    const double halfSpan = 0.5 * (attenuationDb - 8.0) / (2.285 * 2.0 * pi * transition); // seconds each side
    const double beta = 0.1102 * (attenuationDb - 8.7);

    std::vector<double> output ((size_t) outputLength);
    for (int m = 0; m < outputLength; ++m)
    {
        const double time = m / c.toRate;
        double sum = 0.0;
        for (size_t n = 0; n < input.size(); ++n)
        {
            const double tau = time - (double) n / c.fromRate;
            if (std::abs (tau) >= halfSpan)
                continue;
            const double x = 2.0 * cutoff * tau;
            const double sinc = x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
            const double r = tau / halfSpan;
            sum += input[n] * 2.0 * cutoff / c.fromRate * sinc * besselI0 (beta * std::sqrt (1.0 - r * r)) / besselI0 (beta);
        }
        output[(size_t) m] = sum * c.fromRate / c.toRate;
    }
    return output;
}

template <typename Sample>
std::complex<double> spectrumAt (const std::vector<Sample>& taps, double hz, double rate)
{
    std::complex<double> sum;
    for (size_t n = 0; n < taps.size(); ++n)
        sum += (double) taps[n] * std::polar (1.0, -2.0 * pi * hz * (double) n / rate);
    return sum;
}

class ResamplerRates : public ::testing::TestWithParam<RateCase>
{
};

// Over 20 Hz to 20 kHz the resampled response matches the ideal within 0.1 dB, and nothing
// appears between the source's band and the new Nyquist frequency when the rate rises.
TEST_P (ResamplerRates, MatchesAnIdealBandLimitedResampling)
{
    const RateCase c = GetParam();
    const auto input = response();
    const int outputLength = (int) std::ceil (input.size() * c.toRate / c.fromRate);
    std::vector<float> output ((size_t) outputLength);
    Resampler (c.fromRate, c.toRate).process (input.data(), (int) input.size(), output.data(), outputLength);
    const auto reference = windowedSincReference (input, c, outputLength);

    double loudest = 0.0;
    for (double hz = audibleTop; hz > 20.0; hz /= 1.05)
    {
        const double ours = std::abs (spectrumAt (output, hz, c.toRate));
        const double ideal = std::abs (spectrumAt (reference, hz, c.toRate));
        loudest = std::max (loudest, ideal);
        ASSERT_NEAR (20.0 * std::log10 (ours / ideal), 0.0, 0.1) << hz << " Hz";
    }

    for (double hz = 0.5 * c.fromRate * 1.01; hz < 0.5 * c.toRate; hz += 100.0)
        ASSERT_LT (std::abs (spectrumAt (output, hz, c.toRate)), 1.0e-4 * loudest) << hz << " Hz, above the source's band";
}

INSTANTIATE_TEST_SUITE_P (Rates, ResamplerRates,
                          ::testing::Values (RateCase { 44100.0, 48000.0 }, RateCase { 48000.0, 44100.0 },
                                             RateCase { 96000.0, 48000.0 }, RateCase { 48000.0, 96000.0 }),
                          [] (const auto& info) { return std::to_string ((int) info.param.fromRate) + "To" + std::to_string ((int) info.param.toRate); });

// Responses that start at full strength on their first tap, as minimum-phase headphone corrections
// and HRIRs stored without their delays do. Nothing of the rate change may fall before tap 0 and
// be lost: the level stays that of the response over the audible band.
struct StartCase
{
    const char* name;
    std::vector<float> taps;
};

std::ostream& operator<< (std::ostream& out, const StartCase& c) { return out << c.name; }

class ResamplerStrongFirstTap : public ::testing::TestWithParam<StartCase>
{
};

TEST_P (ResamplerStrongFirstTap, KeepsTheLevelOfAResponseStartingAtTapZero)
{
    constexpr double fromRate = 44100.0, toRate = 48000.0;
    auto input = GetParam().taps;
    input.resize (1000, 0.0f); // room for the filter to ring out
    const int outputLength = (int) std::ceil (input.size() * toRate / fromRate);
    std::vector<float> output ((size_t) outputLength);
    Resampler (fromRate, toRate).process (input.data(), (int) input.size(), output.data(), outputLength);

    for (double hz = audibleTop; hz > 20.0; hz /= 1.05)
    {
        const double ours = std::abs (spectrumAt (output, hz, toRate));
        const double source = std::abs (spectrumAt (input, hz, fromRate));
        ASSERT_NEAR (20.0 * std::log10 (ours / source), 0.0, 0.1) << hz << " Hz";
    }
}

std::vector<float> decaying()
{
    std::vector<float> taps (64);
    for (size_t n = 0; n < taps.size(); ++n)
        taps[n] = (float) (std::pow (0.7, (double) n) * std::cos (0.3 * (double) n));
    return taps;
}

INSTANTIATE_TEST_SUITE_P (Responses, ResamplerStrongFirstTap,
                          ::testing::Values (StartCase { "Impulse", { 1.0f } }, StartCase { "Decaying", decaying() }),
                          [] (const auto& info) { return std::string (info.param.name); });

// A response that ends before the output does is followed by zeros; one that rings on past it
// is cut.
TEST (Resampler, FillsExactlyTheOutput)
{
    const std::vector<float> impulse { 0.0f, 1.0f };
    std::vector<float> longer (40, 9.0f), shorter (1, 9.0f);
    Resampler resampler (44100.0, 48000.0);
    resampler.process (impulse.data(), 2, longer.data(), (int) longer.size());
    resampler.process (impulse.data(), 2, shorter.data(), (int) shorter.size());
    // The filter starts with the response and peaks a few taps on.
    const auto peak = std::max_element (longer.begin(), longer.end());
    EXPECT_GT (*peak, 0.4f);
    EXPECT_LT (peak - longer.begin(), 8);
    EXPECT_LT (std::abs (longer[39]), 1.0e-3f);
    EXPECT_NEAR (shorter[0], longer[0], 1.0e-6f);
}
} // namespace
} // namespace orvalune
