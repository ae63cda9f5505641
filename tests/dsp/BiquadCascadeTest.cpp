/*
 * Checks that BiquadCascade, fed a stereo signal in blocks, gives the same output as a
 * double-precision reference that runs each designed section over the whole signal in turn. The
 * peaks helper designs the sections at 48 kHz, and each parameter case picks a section count and
 * block size. The left channel carries noise and the right an impulse train, and the outputs must
 * match within 1e-5.
 */
#include "dsp/BiquadCascade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace orvalune
{
namespace
{
// Peaks spread over the spectrum, some narrow and loud, so that every section shapes the signal.
std::vector<ParametricEq::Coefficients> peaks (int count)
{
    std::vector<ParametricEq::Coefficients> sections;
    for (int s = 0; s < count; ++s)
    {
        ParametricEq::Band band;
        // Frequency cycles through 18 steps of ratio 1.37 from 40 Hz, so s = 17 lands near 8.4
        // kHz, well below the 24 kHz Nyquist limit.
        band.frequency = 40.0 * std::pow (1.37, s % 18);
        // Even sections boost and odd ones cut, by 2 to 8 dB; for example s = 3 gives -5 dB.
        band.gainDb = (s % 2 == 0 ? 1.0 : -1.0) * (2.0 + s % 7);
        band.widthValue = 0.5 + 0.4 * (s % 5);
        sections.push_back (band.design (48000.0));
    }
    return sections;
}

struct CascadeCase
{
    int sections;
    int blockSize;
};

class BiquadCascadeRun : public ::testing::TestWithParam<CascadeCase>
{
};

// The wavefront, filling and draining in every block, also blocks shorter than the chain, must
// add up to the plain cascade: each section over the whole signal in turn, sample by sample.
TEST_P (BiquadCascadeRun, EqualsOneSectionAfterTheOther)
{
    const auto [numSections, blockSize] = GetParam();
    constexpr int length = 3000;
    constexpr double gain = 0.7;
    const auto sections = peaks (numSections);

    // A fixed seed keeps the noise input, and so any failure, reproducible.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> left (length), right (length);
    // The right channel has an impulse at n = 0 and every 97 samples after, which exposes each
    // section's impulse response.
    for (int n = 0; n < length; ++n)
        left[(size_t) n] = uniform (random), right[(size_t) n] = (n % 97 == 0) ? 1.0f : 0.0f;

    std::vector<std::vector<double>> expected { {}, {} };
    for (int ear = 0; ear < 2; ++ear)
    {
        auto& signal = expected[(size_t) ear];
        for (float x : ear == 0 ? left : right)
            signal.push_back (gain * x);
        for (const auto& k : sections)
        {
            // Each section starts from zero state, as a newly built cascade is expected to.
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (double& sample : signal)
            {
                const double y = k.b0 * sample + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2;
                x2 = x1, x1 = sample, y2 = y1, y1 = y;
                sample = y;
            }
        }
    }

    auto outLeft = left, outRight = right;
    BiquadCascade cascade (sections, gain);
    // The last block may be short: with block size 7, 428 full blocks leave a final block of 4.
    for (int start = 0; start < length; start += blockSize)
        cascade.process (outLeft.data() + start, outRight.data() + start, std::min (blockSize, length - start));

    for (int n = 0; n < length; ++n)
    {
        // The tolerance allows for float storage in the cascade against double accumulation here.
        ASSERT_NEAR (outLeft[(size_t) n], expected[0][(size_t) n], 1.0e-5) << "left, sample " << n;
        ASSERT_NEAR (outRight[(size_t) n], expected[1][(size_t) n], 1.0e-5) << "right, sample " << n;
    }
}

// Cases cover an empty chain, single-sample blocks, blocks shorter than the chain and sizes that
// don't divide 3000; names read like "4Sections100Block".
INSTANTIATE_TEST_SUITE_P (SectionsAndBlocks, BiquadCascadeRun,
                          ::testing::Values (CascadeCase { 0, 512 }, CascadeCase { 1, 512 }, CascadeCase { 3, 1 },
                                             CascadeCase { 4, 100 }, CascadeCase { 5, 512 }, CascadeCase { 6, 33 },
                                             CascadeCase { 10, 300 }, CascadeCase { 12, 2500 }, CascadeCase { 13, 7 },
                                             CascadeCase { 30, 512 }),
                          [] (const auto& info) { return std::to_string (info.param.sections) + "Sections" + std::to_string (info.param.blockSize) + "Block"; });
} // namespace
} // namespace orvalune
