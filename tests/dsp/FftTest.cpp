/*
 * Checks the Fft wrapper against transforms computed straight from their definitions, once for
 * each library that Fft::isAvailable reports, at sizes 1024 and 4096. Each parameterised test
 * builds seeded signals or spectra and runs them through the fixture's Fft, using the forward,
 * inverse or pair forms. It then compares the result bin by bin or sample by sample. The inverse
 * is unnormalised, so round trips divide by the size before comparing. Tolerances grow with the
 * signal's total magnitude or with the size, because rounding accumulates over every sample.
 */
#include "dsp/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace orvalune
{
namespace
{
using Signal = std::vector<float>;

// Split owns the real and imaginary arrays of a half spectrum, and view hands out raw pointers
// into them. A copied Split must therefore take its own view, and the vectors must not be resized
// while a view is in use.
struct Split
{
    explicit Split (int numBins) : re ((size_t) numBins), im ((size_t) numBins) {}
    std::vector<float> re, im;
    SplitSpectrum view() { return { re.data(), im.data() }; }
};

struct TransformCase
{
    Fft::Library library;
    int size;
};

std::string nameOf (const TransformCase& c)
{
    // Names the generated tests, for example "KissFft4096". Any library other than fftw gets the
    // KissFft prefix.
    return std::string (c.library == Fft::Library::fftw ? "Fftw" : "KissFft") + std::to_string (c.size);
}

// The transform in double precision, straight from its definition.
std::vector<std::complex<double>> directDft (const Signal& x)
{
    const size_t n = x.size();
    // The n factors e^(-2πi·i/n) are computed once. Bin k takes sample t with factor (k·t) mod n,
    // so for n = 8, k = 3 and t = 5 it uses twiddle[7].
    std::vector<std::complex<double>> twiddle (n);
    for (size_t i = 0; i < n; ++i)
        twiddle[i] = std::polar (1.0, -2.0 * M_PI * (double) i / (double) n);

    // Only the n/2 + 1 bins of a real signal are summed; the rest mirror them.
    std::vector<std::complex<double>> bins (n / 2 + 1);
    for (size_t k = 0; k < bins.size(); ++k)
        for (size_t t = 0; t < n; ++t)
            bins[k] += (double) x[t] * twiddle[(k * t) % n];
    return bins;
}

// The real signal of a half spectrum, scaled by the size as the unnormalised inverse is; the
// imaginary parts of DC and Nyquist count as zero.
std::vector<double> directInverse (const Split& spectrum, int n)
{
    std::vector<double> x ((size_t) n);
    for (int t = 0; t < n; ++t)
    {
        // DC and Nyquist appear once each, and Nyquist alternates sign with t. Their imaginary
        // parts are never read.
        double sum = spectrum.re[0] + (t % 2 ? -1.0 : 1.0) * spectrum.re[(size_t) n / 2];
        for (int k = 1; k < n / 2; ++k)
        {
            // Reducing k·t modulo n, in long, keeps the angle below 2π, so cos and sin never see
            // large arguments.
            const double phase = 2.0 * M_PI * (double) (((long) k * t) % n) / (double) n;
            // Each interior bin stands for itself and its conjugate mirror, hence twice the real
            // part of X_k·e^(iφ).
            sum += 2.0 * (spectrum.re[(size_t) k] * std::cos (phase) - spectrum.im[(size_t) k] * std::sin (phase));
        }
        x[(size_t) t] = sum;
    }
    return x;
}

struct SignalShape
{
    std::string name;
    std::function<float (int n, int size, std::mt19937& random)> sample;
};

// Noise; a single 1 in the last sample, which gives every bin unit magnitude; alternating ±1,
// whose energy lies only in the Nyquist bin; and noise in the first half followed by zeros.
const std::vector<SignalShape> shapes {
    { "Noise", [] (int, int, std::mt19937& r) { return std::uniform_real_distribution<float> (-1.0f, 1.0f) (r); } },
    { "LastSample", [] (int n, int size, std::mt19937&) { return n == size - 1 ? 1.0f : 0.0f; } },
    { "Nyquist", [] (int n, int, std::mt19937&) { return n % 2 ? -1.0f : 1.0f; } },
    { "ZeroPaddedNoise",
      [] (int n, int size, std::mt19937& r) { return n < size / 2 ? std::uniform_real_distribution<float> (-1.0f, 1.0f) (r) : 0.0f; } },
};

Signal make (const SignalShape& shape, int size, unsigned seed)
{
    // Samples are drawn in index order from an engine seeded per call, so the same shape, size and
    // seed always give the same signal.
    std::mt19937 random (seed);
    Signal x ((size_t) size);
    for (int n = 0; n < size; ++n)
        x[(size_t) n] = shape.sample (n, size, random);
    return x;
}

// Rounding grows with the size of the signal: every bin is bounded by the sum of magnitudes.
double toleranceFor (const Signal& x)
{
    // Every bin's magnitude is at most the sum of |x|. The impulse sums to 1 and gets 2e-6, while
    // 1024 uniform samples in [-1, 1] sum to about 512 and get about 1e-3.
    double sum = 0.0;
    for (float v : x)
        sum += std::abs (v);
    return 2.0e-6 * std::max (1.0, sum);
}

class FftTransforms : public ::testing::TestWithParam<TransformCase>
{
protected:
    // Members initialise in declaration order, so numBins, which reads size, must stay declared
    // after it.
    std::unique_ptr<Fft> fft = Fft::create (GetParam().size, GetParam().library);
    int size = GetParam().size;
    int numBins = size / 2 + 1;
};

TEST_P (FftTransforms, ForwardEqualsTheDefinition)
{
    for (const SignalShape& shape : shapes)
    {
        SCOPED_TRACE (shape.name);
        const Signal x = make (shape, size, 1u);
        const auto expected = directDft (x);
        Split spectrum (numBins);
        fft->forward (x.data(), spectrum.view());

        const double tolerance = toleranceFor (x);
        // ASSERT_NEAR ends the whole test at the first failing bin, so later shapes go unchecked
        // after a failure.
        for (int k = 0; k < numBins; ++k)
        {
            ASSERT_NEAR (spectrum.re[(size_t) k], expected[(size_t) k].real(), tolerance) << "bin " << k;
            ASSERT_NEAR (spectrum.im[(size_t) k], expected[(size_t) k].imag(), tolerance) << "bin " << k;
        }
    }
}

// Spectra summed from products are not exactly conjugate-symmetric at DC and Nyquist: the
// inverse must ignore those imaginary parts, and leave the spectrum it reads alone.
TEST_P (FftTransforms, InverseEqualsTheDefinitionOnArbitrarySpectra)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    Split spectrum (numBins);
    // DC and Nyquist also get nonzero imaginary parts, which the inverse has to disregard.
    for (int k = 0; k < numBins; ++k)
        spectrum.re[(size_t) k] = uniform (random), spectrum.im[(size_t) k] = uniform (random);
    const Split original = spectrum;

    Signal x ((size_t) size);
    fft->inverse (spectrum.view(), x.data());

    // The expected signal is built from the spectrum after the inverse ran. The equality checks
    // below confirm it is still the original input.
    const std::vector<double> expected = directInverse (spectrum, size);
    for (int n = 0; n < size; ++n)
        ASSERT_NEAR (x[(size_t) n], expected[(size_t) n], 1.0e-5 * size) << "sample " << n;
    EXPECT_EQ (spectrum.re, original.re);
    EXPECT_EQ (spectrum.im, original.im);
}

TEST_P (FftTransforms, PairsEqualTwoSingleTransforms)
{
    const Signal a = make (shapes[0], size, 2u);
    const Signal b = make (shapes[3], size, 3u);
    Split singleA (numBins), singleB (numBins), pairA (numBins), pairB (numBins);
    fft->forward (a.data(), singleA.view());
    fft->forward (b.data(), singleB.view());
    fft->forwardPair (a.data(), b.data(), pairA.view(), pairB.view());

    // b has half its samples zero, so its magnitude sum is roughly half of a's, and a's tolerance
    // covers both.
    const double tolerance = toleranceFor (a);
    for (int k = 0; k < numBins; ++k)
    {
        ASSERT_NEAR (pairA.re[(size_t) k], singleA.re[(size_t) k], tolerance) << "bin " << k;
        ASSERT_NEAR (pairA.im[(size_t) k], singleA.im[(size_t) k], tolerance) << "bin " << k;
        ASSERT_NEAR (pairB.re[(size_t) k], singleB.re[(size_t) k], tolerance) << "bin " << k;
        ASSERT_NEAR (pairB.im[(size_t) k], singleB.im[(size_t) k], tolerance) << "bin " << k;
    }

    Signal x ((size_t) size), y ((size_t) size);
    fft->inversePair (pairA.view(), pairB.view(), x.data(), y.data());
    for (int n = 0; n < size; ++n)
    {
        // The pair inverse, like the single one, is scaled by the size, hence the division.
        ASSERT_NEAR (x[(size_t) n] / size, a[(size_t) n], 1.0e-5f) << "sample " << n;
        ASSERT_NEAR (y[(size_t) n] / size, b[(size_t) n], 1.0e-5f) << "sample " << n;
    }
}

// Arrays inside larger buffers need not have the alignment the library planned for.
TEST_P (FftTransforms, RoundTripThroughMisalignedArrays)
{
    const Signal x = make (shapes[0], size, 4u);
    // Starting at index 1 offsets both arrays by one float from the vector's own alignment.
    Signal input ((size_t) size + 1), output ((size_t) size + 1);
    std::copy (x.begin(), x.end(), input.begin() + 1);
    Split spectrum (numBins);

    fft->forward (input.data() + 1, spectrum.view());
    fft->inverse (spectrum.view(), output.data() + 1);

    for (int n = 0; n < size; ++n)
        ASSERT_NEAR (output[(size_t) n + 1] / size, x[(size_t) n], 1.0e-5f) << "sample " << n;
}

std::vector<TransformCase> transformCases()
{
    std::vector<TransformCase> cases;
    // Each available library adds two sizes, giving between zero and four instantiations.
    for (Fft::Library library : { Fft::Library::fftw, Fft::Library::kissfft })
        if (Fft::isAvailable (library))
            for (int size : { 1024, 4096 })
                cases.push_back ({ library, size });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (LibrariesAndSizes, FftTransforms, ::testing::ValuesIn (transformCases()),
                          [] (const ::testing::TestParamInfo<TransformCase>& info) { return nameOf (info.param); });
} // namespace
} // namespace orvalune
