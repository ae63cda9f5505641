#include "dsp/LfeStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace orvalune;

namespace
{
using Signal = std::vector<float>;

Signal noise (int length, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    Signal signal ((size_t) length);
    for (float& x : signal)
        x = uniform (random);
    return signal;
}

Signal filtered (Signal x)
{
    LfeLowpass lowpass;
    lowpass.processInPlace (x.data(), (int) x.size());
    return x;
}

float fade (int i, int n)
{
    return (float) i / (float) n;
}
} // namespace

TEST (LfeLowpass, PassesDcAndHalvesTheCornerFrequencyAtEveryRate)
{
    for (float rate : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        LfeLowpass dc, corner;
        dc.configure (rate);
        corner.configure (rate);

        const int length = (int) rate * 2;
        Signal ones ((size_t) length, 1.0f);
        dc.processInPlace (ones.data(), length);
        EXPECT_NEAR (ones.back(), 1.0f, 1.0e-4f) << rate;

        Signal sine ((size_t) length);
        for (int i = 0; i < length; ++i)
            sine[(size_t) i] = (float) std::sin (2.0 * 3.14159265358979323846 * 148.8 * i / rate);
        corner.processInPlace (sine.data(), length);
        float peak = 0.0f;
        for (int i = length / 2; i < length; ++i)
            peak = std::max (peak, std::abs (sine[(size_t) i]));
        EXPECT_NEAR (peak, 0.5f, 0.005f) << rate;
    }
}

TEST (LfeLowpass, OneBlockEqualsTwoHalves)
{
    const Signal input = noise (1000, 1);
    LfeLowpass whole, halves;
    Signal a = input, b = input;
    whole.processInPlace (a.data(), 1000);
    halves.processInPlace (b.data(), 500);
    halves.processInPlace (b.data() + 500, 500);
    EXPECT_EQ (a, b);
}

namespace
{
// Six channels of noise, the LFE stage run over them block by block; the stage starts with its
// LFE on `lfe`, in force from the first block.
struct StageRun
{
    static constexpr int numChannels = 6;
    std::vector<Signal> channels;
    LfeStage stage;

    StageRun (int length, int lfe)
    {
        for (int c = 0; c < numChannels; ++c)
            channels.push_back (noise (length, 10u + (unsigned) c));
        stage.setChannels (lfe, LfeStage::noChannel);
        stage.adoptChannels();
    }

    void run (int start, int n)
    {
        float* pointers[numChannels];
        for (int c = 0; c < numChannels; ++c)
            pointers[c] = channels[(size_t) c].data() + start;
        stage.process (pointers, numChannels, n);
    }
};
} // namespace

TEST (LfeStage, SwitchingOnAndOffCrossFadesOverOneBlockAndOffResetsTheFilter)
{
    constexpr int block = 400, lfe = 3;
    StageRun run (block * 6, lfe);
    const StageRun original (block * 6, lfe);

    run.run (0, block); // off: untouched
    run.stage.setMode (LfeLowpassMode::on);
    run.run (block, block);
    run.run (2 * block, block);
    run.stage.setMode (LfeLowpassMode::off);
    run.run (3 * block, block);
    run.run (4 * block, block);
    run.stage.setMode (LfeLowpassMode::on);
    run.run (5 * block, block);

    const Signal& x = original.channels[lfe];
    // The filter starts at the block it is switched on in and runs on until switched off.
    Signal on (x.begin() + block, x.begin() + 4 * block);
    on = filtered (on);
    // Switched on again, it starts from rest.
    const Signal again = filtered (Signal (x.begin() + 5 * block, x.end()));

    for (int i = 0; i < block; ++i)
    {
        const float w = fade (i, block);
        const auto at = [&] (int b) { return (size_t) (b * block + i); };
        EXPECT_EQ (run.channels[lfe][at (0)], x[at (0)]);
        EXPECT_FLOAT_EQ (run.channels[lfe][at (1)], (1 - w) * x[at (1)] + w * on[(size_t) i]);
        EXPECT_FLOAT_EQ (run.channels[lfe][at (2)], on[(size_t) (block + i)]);
        EXPECT_FLOAT_EQ (run.channels[lfe][at (3)], (1 - w) * on[(size_t) (2 * block + i)] + w * x[at (3)]);
        EXPECT_EQ (run.channels[lfe][at (4)], x[at (4)]);
        EXPECT_FLOAT_EQ (run.channels[lfe][at (5)], (1 - w) * x[at (5)] + w * again[(size_t) i]);
        for (int c : { 0, 1, 2, 4, 5 })
            ASSERT_EQ (run.channels[(size_t) c][at (1)], original.channels[(size_t) c][at (1)]);
    }
}

TEST (LfeStage, MovingTheLfeCrossFadesBothChannels)
{
    constexpr int block = 300;
    StageRun run (block * 2, 3);
    const StageRun original (block * 2, 3);
    run.stage.setMode (LfeLowpassMode::on);
    run.run (0, block);
    run.run (block, 0); // a zero-length block changes nothing
    run.stage.setChannels (5, LfeStage::noChannel);
    run.run (block, block);

    // The filter runs on over the mix that moves from the old channel to the new one.
    const Signal& x3 = original.channels[3];
    const Signal& x5 = original.channels[5];
    Signal path (x3.begin(), x3.begin() + block);
    for (int i = 0; i < block; ++i)
        path.push_back ((1 - fade (i, block)) * x3[(size_t) (block + i)] + fade (i, block) * x5[(size_t) (block + i)]);
    const Signal s = filtered (path);

    for (int i = 0; i < block; ++i)
    {
        const float w = fade (i, block);
        const auto t = (size_t) (block + i);
        EXPECT_FLOAT_EQ (run.channels[3][t], (1 - w) * s[t] + w * x3[t]);
        EXPECT_FLOAT_EQ (run.channels[5][t], (1 - w) * x5[t] + w * s[t]);
    }
}

TEST (LfeLowpass, ARateWithNoDesignKeepsTheFilterAsItWas)
{
    const Signal input = noise (2000, 2);
    const Signal expected = filtered (input);
    for (float rate : { 0.0f, -48000.0f, 200.0f, std::nanf (""), INFINITY })
    {
        LfeLowpass lowpass;
        lowpass.configure (rate);
        Signal x = input;
        lowpass.processInPlace (x.data(), (int) x.size());
        EXPECT_EQ (x, expected) << rate;
        EXPECT_EQ (lowpass.getSampleRate(), 48000.0f) << rate;
    }
}

// The LFE moved (a new layout) while the low-pass was off: switching it on later fades in the
// filter on the new LFE channel and leaves the old one, now an ordinary speaker, alone.
TEST (LfeStage, AMoveWhileOffIsNotCrossFadedWhenSwitchedOn)
{
    constexpr int block = 256;
    StageRun run (block * 3, 3);
    const StageRun original (block * 3, 3);

    run.run (0, block);
    run.stage.setChannels (5, LfeStage::noChannel);
    run.run (block, block);
    run.stage.setMode (LfeLowpassMode::on);
    run.run (2 * block, block);

    const Signal on = filtered (Signal (original.channels[5].begin() + 2 * block, original.channels[5].end()));
    for (int i = 0; i < block; ++i)
    {
        const auto t = (size_t) (2 * block + i);
        ASSERT_EQ (run.channels[3][t], original.channels[3][t]) << i;
        EXPECT_FLOAT_EQ (run.channels[5][t], (1 - fade (i, block)) * original.channels[5][t] + fade (i, block) * on[(size_t) i]);
    }
}

// Only whether the low-pass is on counts: set back before the next block, or set to another
// value that also means on (a session may carry 2), nothing is switched and nothing fades.
TEST (LfeStage, AModeThatEndsWhereItStartedSwitchesNothing)
{
    constexpr int block = 256, lfe = 2;
    const std::vector<std::vector<LfeLowpassMode>> sequences {
        { LfeLowpassMode::off, LfeLowpassMode::on },
        { static_cast<LfeLowpassMode> (2) },
        { LfeLowpassMode::off, static_cast<LfeLowpassMode> (2) },
    };
    for (size_t s = 0; s < sequences.size(); ++s)
    {
        StageRun run (block * 2, lfe);
        const StageRun original (block * 2, lfe);
        run.stage.setMode (LfeLowpassMode::on);
        run.run (0, block);
        for (auto mode : sequences[s])
            run.stage.setMode (mode);
        run.run (block, block);

        const Signal expected = filtered (original.channels[lfe]);
        for (int i = block; i < 2 * block; ++i)
            ASSERT_FLOAT_EQ (run.channels[lfe][(size_t) i], expected[(size_t) i]) << "sequence " << s << ", sample " << i;
    }
}
