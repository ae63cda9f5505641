#include "dsp/HeadphoneEqStage.h"
#include "dsp/ZeroLatencyConvolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace orvalune;

namespace
{
std::vector<float> noise (int length, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> x ((size_t) length);
    for (auto& v : x)
        v = uniform (generator);
    return x;
}

std::vector<double> directConvolution (const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y (x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
        for (size_t k = 0; k <= n && k < h.size(); ++k)
            y[n] += (double) h[k] * (double) x[n - k];
    return y;
}

class ZeroLatencyConvolution : public ::testing::TestWithParam<int>
{
};

// Every stage size is exercised by the longer responses, and uneven block sizes cross every
// stage boundary part-way through a block: the output must be the convolution from sample 0.
TEST_P (ZeroLatencyConvolution, EqualsDirectConvolutionWithoutDelay)
{
    const int numTaps = GetParam();
    auto taps = noise (numTaps, 1);
    // A decaying response, as measured ones are, keeps the sums' magnitudes realistic.
    for (int k = 0; k < numTaps; ++k)
        taps[(size_t) k] *= std::exp (-3.0f * (float) k / (float) numTaps);
    const auto input = noise (numTaps + 3000, 2);
    const auto expected = directConvolution (input, taps);

    ZeroLatencyConvolver convolver (taps.data(), numTaps);
    std::vector<float> output (input.size());
    const int blockSizes[] = { 1, 7, 512, 31, 64, 1000, 3 };
    for (size_t start = 0, b = 0; start < input.size(); ++b)
    {
        const int n = std::min<int> (blockSizes[b % std::size (blockSizes)], (int) (input.size() - start));
        convolver.process (input.data() + start, output.data() + start, n);
        start += (size_t) n;
    }

    double worst = 0.0, peak = 0.0;
    for (size_t n = 0; n < input.size(); ++n)
    {
        worst = std::max (worst, std::abs (output[n] - expected[n]));
        peak = std::max (peak, std::abs (expected[n]));
    }
    EXPECT_LT (worst, 2.0e-6 * peak) << numTaps << " taps";
}

INSTANTIATE_TEST_SUITE_P (Lengths, ZeroLatencyConvolution, ::testing::Values (1, 32, 33, 300, 2100, 20000));

//==============================================================================
std::vector<float> sine (int length, double hz)
{
    std::vector<float> x ((size_t) length);
    for (int n = 0; n < length; ++n)
        x[(size_t) n] = (float) (0.5 * std::sin (2.0 * 3.14159265358979323846 * hz * n / 48000.0));
    return x;
}

ParametricEq someEq (double preampDb, double gainDb)
{
    ParametricEq eq;
    eq.preampDb = preampDb;
    ParametricEq::Band band;
    band.keyword = "PK";
    band.frequency = 1000.0;
    band.gainDb = gainDb;
    band.widthValue = 1.0;
    eq.bands.push_back (band);
    return eq;
}

double largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    double step = 0.0;
    for (size_t n = std::max<size_t> (from, 1); n < to; ++n)
        step = std::max (step, (double) std::abs (x[n] - x[n - 1]));
    return step;
}

// Switching on, to another correction and off while a tone runs: each switch moves the output
// no faster than the tone moves under either correction plus the fade's own slope.
TEST (HeadphoneEqStage, SwitchesWithoutAJumpBeyondTheCrossFade)
{
    constexpr int block = 256;
    constexpr int length = 188 * block;
    const auto tone = sine (length, 1000.0);
    const ParametricEq eqA = someEq (-6.0, 9.0), eqB = someEq (-12.0, -6.0);

    HeadphoneEqStage stage (block);
    std::vector<float> left (tone), right (tone);
    const int switchBlocks[] = { 20, 60, 100, 140 };
    for (int start = 0, b = 0; start < length; start += block, ++b)
    {
        if (b == switchBlocks[0])
            stage.publish (HeadphoneCorrection::parametric (eqA, 48000.0));
        else if (b == switchBlocks[1])
            stage.publish (HeadphoneCorrection::parametric (eqB, 48000.0));
        else if (b == switchBlocks[2])
            stage.publish (HeadphoneCorrection::passThrough());
        else if (b == switchBlocks[3])
            stage.publish (HeadphoneCorrection::parametric (eqA, 48000.0));
        stage.process (left.data() + start, right.data() + start, block);
    }
    EXPECT_EQ (left, right);

    // The tone under each correction alone: peak 0.5 times the gain at 1 kHz.
    const double gains[] = { 1.0, std::pow (10.0, 3.0 / 20.0), std::pow (10.0, -18.0 / 20.0) };
    const double toneStep = largestStep (tone, 0, tone.size());
    const double steadyStep = toneStep * *std::max_element (std::begin (gains), std::end (gains));
    const double fadeStep = 0.5 * (gains[1] + gains[0]) / HeadphoneEqStage::fadeLength;
    EXPECT_LT (largestStep (left, 0, left.size()), steadyStep + fadeStep + 1.0e-3);

    // And the fades end: after the last one the output is the tone through eqA.
    const auto expected = std::abs (std::pow (10.0, -6.0 / 20.0) * std::pow (10.0, 9.0 / 20.0));
    float peak = 0.0f;
    for (int n = length - 4800; n < length; ++n)
        peak = std::max (peak, std::abs (left[(size_t) n]));
    EXPECT_NEAR (peak, 0.5 * expected, 0.01);
}
} // namespace
