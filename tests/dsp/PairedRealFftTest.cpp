/*
 * Checks PairedRealFft, which transforms two real signals of PairedRealFft::size samples in one
 * pass, against the kissfft real transforms. forward must give each signal its own half spectrum
 * of partition::numBins bins in split real and imaginary arrays. inverse after forward must return
 * both signals multiplied by the size. inverse alone must match kiss_fftri on random spectra,
 * including nonzero imaginary parts at DC and Nyquist. Forward tolerances grow with the total
 * magnitude of the two inputs.
 */
#include "dsp/PairedRealFft.h"

#include <gtest/gtest.h>
#include <kissfft/kiss_fftr.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace orvalune
{
namespace
{
constexpr int N = PairedRealFft::size;
constexpr int numBins = partition::numBins;

using Signal = std::vector<float>;

struct Split
{
    // The Split owns the storage, and view hands out raw pointers into it, so a Split must outlive
    // every view taken from it.
    std::vector<float> re = std::vector<float> ((size_t) numBins);
    std::vector<float> im = std::vector<float> ((size_t) numBins);
    SplitSpectrum view() { return { re.data(), im.data() }; }
};

// The buffer is always N samples long. Only the first length samples get noise and the rest stay
// zero, so a length of N / 2 gives a zero-padded block.
Signal noise (unsigned seed, int length = N)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    Signal x ((size_t) N, 0.0f);
    for (int n = 0; n < length; ++n)
        x[(size_t) n] = uniform (random);
    return x;
}

Signal impulseAt (int position)
{
    Signal x ((size_t) N, 0.0f);
    x[(size_t) position] = 1.0f;
    return x;
}

Signal filledBy (const std::function<float (int)>& sample)
{
    Signal x ((size_t) N);
    for (int n = 0; n < N; ++n)
        x[(size_t) n] = sample (n);
    return x;
}

// Rounding grows with the size of both signals, which share one transform: every bin is
// bounded by the sum of magnitudes.
float toleranceFor (const Signal& a, const Signal& b)
{
    // 1e-6 times the summed |samples| of both signals, but never below 1e-6. Two N-sample noises
    // averaging 0.5 in magnitude give about 1e-6 × N.
    float sum = 0.0f;
    for (const Signal* x : { &a, &b })
        for (float v : *x)
            sum += std::abs (v);
    return 1.0e-6f * std::max (1.0f, sum);
}

// Owns one forward and one inverse kissfft real plan of size N. Both are made when the object is
// built and freed in its destructor.
class ReferenceTransforms
{
public:
    ~ReferenceTransforms()
    {
        kiss_fftr_free (forwardPlan);
        kiss_fftr_free (inversePlan);
    }

    std::vector<kiss_fft_cpx> forward (const Signal& x)
    {
        std::vector<kiss_fft_cpx> bins ((size_t) numBins);
        kiss_fftr (forwardPlan, x.data(), bins.data());
        return bins;
    }

    // Packs the split arrays into kissfft's interleaved bins. Like the pair, kiss_fftri does not
    // divide by N.
    Signal inverse (const Split& spectrum)
    {
        std::vector<kiss_fft_cpx> bins ((size_t) numBins);
        for (int k = 0; k < numBins; ++k)
            bins[(size_t) k] = { spectrum.re[(size_t) k], spectrum.im[(size_t) k] };
        Signal x ((size_t) N);
        kiss_fftri (inversePlan, bins.data(), x.data());
        return x;
    }

private:
    kiss_fftr_cfg forwardPlan = kiss_fftr_alloc (N, 0, nullptr, nullptr);
    kiss_fftr_cfg inversePlan = kiss_fftr_alloc (N, 1, nullptr, nullptr);
};

// A named pair of N-sample inputs. The name becomes the test's name through the generator lambda,
// and operator<< prints it in failure messages.
struct SignalPair
{
    std::string name;
    Signal a;
    Signal b;
};

std::ostream& operator<< (std::ostream& os, const SignalPair& pair)
{
    return os << pair.name;
}

class PairedRealFftPairs : public ::testing::TestWithParam<SignalPair>
{
};

TEST_P (PairedRealFftPairs, ForwardGivesEachSignalsRealTransform)
{
    const SignalPair& pair = GetParam();
    PairedRealFft fft;
    ReferenceTransforms reference;
    Split spectrumA, spectrumB;

    fft.forward (pair.a.data(), pair.b.data(), spectrumA.view(), spectrumB.view());

    const float tolerance = toleranceFor (pair.a, pair.b);
    // Each signal is compared with the transform of that signal alone, which shows the shared
    // transform separates them.
    for (auto [signal, spectrum] : { std::pair { &pair.a, &spectrumA }, std::pair { &pair.b, &spectrumB } })
    {
        const auto expected = reference.forward (*signal);
        for (int k = 0; k < numBins; ++k)
        {
            ASSERT_NEAR (spectrum->re[(size_t) k], expected[(size_t) k].r, tolerance) << "bin " << k;
            ASSERT_NEAR (spectrum->im[(size_t) k], expected[(size_t) k].i, tolerance) << "bin " << k;
        }
    }
}

TEST_P (PairedRealFftPairs, InverseOfForwardGivesBothSignalsScaledBySize)
{
    const SignalPair& pair = GetParam();
    PairedRealFft fft;
    Split spectrumA, spectrumB;
    Signal a ((size_t) N), b ((size_t) N);

    fft.forward (pair.a.data(), pair.b.data(), spectrumA.view(), spectrumB.view());
    fft.inverse (spectrumA.view(), spectrumB.view(), a.data(), b.data());

    for (int n = 0; n < N; ++n)
    {
        // Dividing by N undoes the round trip's gain of N.
        ASSERT_NEAR (a[(size_t) n] / N, pair.a[(size_t) n], 1.0e-5f) << "sample " << n;
        ASSERT_NEAR (b[(size_t) n] / N, pair.b[(size_t) n], 1.0e-5f) << "sample " << n;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Signals, PairedRealFftPairs,
    ::testing::Values (SignalPair { "TwoNoises", noise (1), noise (2) },
                       SignalPair { "FirstAndLastSample", impulseAt (0), impulseAt (N - 1) },
                       SignalPair { "DcAndNyquist", filledBy ([] (int) { return 1.0f; }),
                                    filledBy ([] (int n) { return n % 2 ? -1.0f : 1.0f; }) },
                       SignalPair { "ZeroPaddedBlockAndSilence", noise (3, N / 2), Signal ((size_t) N, 0.0f) }),
    [] (const auto& info) { return info.param.name; });

// Spectra summed from products are not exactly conjugate-symmetric at DC and Nyquist; like the
// library's real inverse, the pair ignores those imaginary parts.
TEST (PairedRealFft, InverseMatchesTheRealInverseOnArbitrarySpectra)
{
    PairedRealFft fft;
    ReferenceTransforms reference;
    // A fixed seed keeps the spectra repeatable. Every bin of both spectra, DC and Nyquist
    // included, gets random real and imaginary parts.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    Split spectrumA, spectrumB;
    for (Split* spectrum : { &spectrumA, &spectrumB })
        for (int k = 0; k < numBins; ++k)
            spectrum->re[(size_t) k] = uniform (random), spectrum->im[(size_t) k] = uniform (random);

    Signal a ((size_t) N), b ((size_t) N);
    fft.inverse (spectrumA.view(), spectrumB.view(), a.data(), b.data());

    const Signal expectedA = reference.inverse (spectrumA);
    const Signal expectedB = reference.inverse (spectrumB);
    for (int n = 0; n < N; ++n)
    {
        // The tolerance is wider than in the forward test because full-scale random values in
        // every bin are summed with no scaling.
        ASSERT_NEAR (a[(size_t) n], expectedA[(size_t) n], 1.0e-3f) << "sample " << n;
        ASSERT_NEAR (b[(size_t) n], expectedB[(size_t) n], 1.0e-3f) << "sample " << n;
    }
}
} // namespace
} // namespace orvalune
