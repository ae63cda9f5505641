/*
 * Checks two audio stages against independent references. An ear-pair convolver is fed one
 * partition::length block at a time through processStep. Each ear's output must match a
 * double-precision direct convolution with its own response, for response lengths from 1 tap up to
 * HeadphoneCorrection::maxTaps. A headphone EQ stage is given new corrections through publish
 * between blocks while a 1 kHz tone runs. The test bounds the largest sample-to-sample step across
 * each switch and checks the level after the last switch settles.
 */
#include "dsp/EarPairConvolver.h"
#include "dsp/HeadphoneEqStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace orvalune;

namespace
{
// Fills length samples with uniform noise in [-1, 1). The same seed gives the same samples, so
// each response and each ear's input can be rebuilt on its own.
std::vector<float> noise (int length, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> x ((size_t) length);
    for (auto& v : x)
        v = uniform (generator);
    return x;
}

// Noise over the given stretches [begin, end), silence elsewhere.
std::vector<float> bursts (int length, unsigned seed, std::initializer_list<std::pair<int, int>> stretches)
{
    // The full-length noise is drawn first, so each stretch holds the same samples noise (length,
    // seed) has at those positions. std::min clamps an end past length, but begin is not clamped,
    // so it must lie inside the signal.
    const auto all = noise (length, seed);
    std::vector<float> x ((size_t) length, 0.0f);
    for (const auto& [begin, end] : stretches)
        std::copy (all.begin() + begin, all.begin() + std::min (end, length), x.begin() + begin);
    return x;
}

// A decaying response, as measured ones are, keeps the sums' magnitudes realistic.
std::vector<float> decayingResponse (int numTaps, unsigned seed)
{
    auto taps = noise (numTaps, seed);
    // Weight e^(-3k/numTaps): the first tap keeps its value and the last is scaled by about e^-3,
    // roughly 0.05.
    for (int k = 0; k < numTaps; ++k)
        taps[(size_t) k] *= std::exp (-3.0f * (float) k / (float) numTaps);
    return taps;
}

// Reference in double, cut to the input's length so it lines up sample for sample with the
// in-place block output. Zero input samples are skipped, so the cost is nonzero inputs times taps,
// which keeps the sparse maxTaps case cheap.
std::vector<double> directConvolution (const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y (x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
        if (x[n] != 0.0f)
            for (size_t k = 0; k < h.size() && n + k < x.size(); ++k)
                y[n + k] += (double) h[k] * (double) x[n];
    return y;
}

// One case: the left ear gets numTaps taps and the right ear (numTaps + 1) / 2.
struct ConvolutionCase
{
    int numTaps;
    bool bursts; // sparse input, which keeps the reference of the longest responses affordable
};

// Names the case in gtest output by its tap count alone.
void PrintTo (const ConvolutionCase& c, std::ostream* os) { *os << c.numTaps << " taps"; }

class EarPairConvolution : public ::testing::TestWithParam<ConvolutionCase>
{
};

// Every stage is exercised by the longer responses, the right ear's shorter than the left's:
// each ear's output must be the convolution with its own response from sample 0.
TEST_P (EarPairConvolution, EqualsDirectConvolutionOfEachEarWithoutDelay)
{
    const auto c = GetParam();
    // With 1 tap the right response has (1 + 1) / 2 = 1 tap; with 4097 taps it has 2049.
    const std::vector<float> taps[] = { decayingResponse (c.numTaps, 1), decayingResponse ((c.numTaps + 1) / 2, 2) };
    // Whole blocks covering the response plus 3000 samples, and one block more. Because length is
    // a multiple of partition::length, the loop below never hands over a partial block.
    const int steps = (c.numTaps + 3000) / partition::length + 1;
    const int length = steps * partition::length;
    // The left bursts sit at the start, middle and end, and the right ones at 100 and near the
    // end, so the two ears' inputs differ.
    const std::vector<float> input[] = {
        c.bursts ? bursts (length, 3, { { 0, 600 }, { length / 2, length / 2 + 600 }, { length - 1500, length } }) : noise (length, 3),
        c.bursts ? bursts (length, 4, { { 100, 700 }, { length - 1000, length } }) : noise (length, 4)
    };

    EarPairConvolver convolver (taps[0], taps[1]);
    // processStep works in place, so each output starts as a copy of its input.
    std::vector<float> output[] = { input[0], input[1] };
    // One block per ear per call, both at the same offset, in order from sample 0.
    for (int start = 0; start < length; start += partition::length)
        convolver.processStep (output[0].data() + start, output[1].data() + start);

    for (int ear = 0; ear < 2; ++ear)
    {
        const auto expected = directConvolution (input[ear], taps[ear]);
        // worst is the largest absolute error and peak the largest expected magnitude. The bound
        // is relative to peak, so one factor serves every response length.
        double worst = 0.0, peak = 0.0;
        for (size_t n = 0; n < (size_t) length; ++n)
        {
            worst = std::max (worst, std::abs (output[ear][n] - expected[n]));
            peak = std::max (peak, std::abs (expected[n]));
        }
        EXPECT_LT (worst, 2.0e-6 * peak) << "ear " << ear;
    }
}

// Every case but the maxTaps one uses full noise; that case uses bursts to keep its direct
// reference affordable.
INSTANTIATE_TEST_SUITE_P (Lengths, EarPairConvolution,
                          ::testing::Values (ConvolutionCase { 1, false }, ConvolutionCase { 300, false },
                                             ConvolutionCase { 513, false }, ConvolutionCase { 4096, false },
                                             ConvolutionCase { 4097, false }, ConvolutionCase { 20000, false },
                                             ConvolutionCase { HeadphoneCorrection::maxTaps, true }));

//==============================================================================
std::vector<float> sine (int length, double hz)
{
    std::vector<float> x ((size_t) length);
    // Amplitude 0.5 at a 48 kHz sampling rate.
    for (int n = 0; n < length; ++n)
        x[(size_t) n] = (float) (0.5 * std::sin (2.0 * 3.14159265358979323846 * hz * n / 48000.0));
    return x;
}

// One peak band at 1 kHz, so the overall gain at 1 kHz is preampDb + gainDb. eqA gives -6 + 9 = +3
// dB and eqB gives -12 - 6 = -18 dB, which are the gains used below.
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

// Largest absolute difference between neighbouring samples over [from, to). from is raised to 1 so
// x[n - 1] stays in range.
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
    constexpr int block = partition::length;
    constexpr int length = 94 * block;
    const auto tone = sine (length, 1000.0);
    const ParametricEq eqA = someEq (-6.0, 9.0), eqB = someEq (-12.0, -6.0);

    HeadphoneEqStage stage;
    // Both ears carry the same tone, so the same correction must leave them bit-identical, as
    // checked after the loop.
    std::vector<float> left (tone), right (tone);
    const int switchBlocks[] = { 10, 30, 50, 70 };
    for (int start = 0, b = 0; start < length; start += block, ++b)
    {
        // Each publish is made between blocks, just before the block with that index is processed.
        if (b == switchBlocks[0])
            stage.publish (HeadphoneCorrection::parametric (eqA, 48000.0));
        else if (b == switchBlocks[1])
            stage.publish (HeadphoneCorrection::parametric (eqB, 48000.0));
        else if (b == switchBlocks[2])
            stage.publish (HeadphoneCorrection::passThrough());
        else if (b == switchBlocks[3])
            stage.publish (HeadphoneCorrection::parametric (eqA, 48000.0));
        stage.processStep (left.data() + start, right.data() + start);
    }
    EXPECT_EQ (left, right);

    // The tone under each correction alone: peak 0.5 times the gain at 1 kHz.
    const double gains[] = { 1.0, std::pow (10.0, 3.0 / 20.0), std::pow (10.0, -18.0 / 20.0) };
    // The tone's own largest step is about sin(π · 1000 / 48000) ≈ 0.065.
    const double toneStep = largestStep (tone, 0, tone.size());
    const double steadyStep = toneStep * *std::max_element (std::begin (gains), std::end (gains));
    // The slope a linear fade adds per sample, using the largest sum of two of the gains: eqA plus
    // pass-through, 0.5 × 2.413 / fadeLength.
    const double fadeStep = 0.5 * (gains[1] + gains[0]) / HeadphoneEqStage::fadeLength;
    EXPECT_LT (largestStep (left, 0, left.size()), steadyStep + fadeStep + 1.0e-3);

    // And the fades end: after the last one the output is the tone through eqA.
    const auto expected = std::abs (std::pow (10.0, -6.0 / 20.0) * std::pow (10.0, 9.0 / 20.0));
    float peak = 0.0f;
    // The last 4800 samples, 0.1 s at 48 kHz.
    for (int n = length - 4800; n < length; ++n)
        peak = std::max (peak, std::abs (left[(size_t) n]));
    EXPECT_NEAR (peak, 0.5 * expected, 0.01);
}
} // namespace
