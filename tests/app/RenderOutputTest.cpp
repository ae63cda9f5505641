/*
 * Runs the CLI's render command on generated files in a scratch directory and checks its output
 * against references. The references are built-in HRIR rows for single impulses, other renders of
 * the same input with different settings, or an EQ response computed here. Each test writes its
 * input with writeAudio, runs the CLI through ScratchDirectory::run, reads the results back with
 * readAudio and compares samples or spectra. Parameterised suites cover the 5.1 channels, file
 * formats and layout choice, and each has a PrintTo so gtest prints its cases readably.
 */
#include "AppTestSupport.h"

#include "dsp/Fft.h"
#include "hrir/BuiltinHrirTables.h"
#include "support/EqPrototypes.h"
#include "support/HeadphoneEqFixtures.h"
#include "dsp/ParametricEqReader.h"

using namespace orvalune;
using namespace orvalune::apptest;

namespace
{
constexpr double rate = 48000.0;
// The impulse and block-size tests write this many channels, which selects layout 4 automatically.
constexpr int fiveOneChannels = 6;

// Where a 5.1 channel (configuration 4) lands on the virtual speaker grid: its grid
// directions and their panner weights. Five channels sit on a grid direction; the LFE, 15
// degrees below the horizon, is shared between the horizontal ring and the ring at -45.
struct ChannelOnGrid
{
    int channel;
    std::vector<std::pair<int, float>> directions;
};

// For each channel, the weights of its directions sum to 1; the LFE splits 2/3 and 1/3.
const ChannelOnGrid fiveOneChannelsOnGrid[] = {
    { 0, { { 27, 1.0f } } },                      // L, azimuth 30 to the left
    { 1, { { 47, 1.0f } } },                      // R, 30 to the right (330)
    { 2, { { 25, 1.0f } } },                      // C
    { 3, { { 25, 2.0f / 3.0f }, { 1, 1.0f / 3.0f } } }, // LFE at elevation -15
    { 4, { { 33, 1.0f } } },                      // Ls, 120 to the left
    { 5, { { 41, 1.0f } } },                      // Rs, 120 to the right (240)
};

// Prints the one-based channel number, matching the generated test names.
void PrintTo (const ChannelOnGrid& channel, std::ostream* stream)
{
    *stream << "channel " << channel.channel + 1;
}

class ImpulseInEachChannel : public ::testing::TestWithParam<ChannelOnGrid>
{
};

// The built-in 48 kHz variant-1 table holds the responses of every grid direction, so an
// impulse in a channel must come out as its directions' rows, weighted, from output sample 0:
// no latency, no fade-in, at 0 dB.
TEST_P (ImpulseInEachChannel, ComesOutAsTheBuiltinResponsesFromSampleZero)
{
    const auto& [channel, directions] = GetParam();
    ScratchDirectory scratch;
    juce::AudioBuffer<float> impulse (fiveOneChannels, 2048);
    impulse.clear();
    // A unit impulse at sample 0 in one channel isolates that channel's path to the two ears.
    impulse.setSample (channel, 0, 1.0f);
    writeAudio (scratch.file ("impulse.wav"), impulse, rate, 32);

    // No options besides --quiet, so the layout is chosen automatically from the six channels.
    const auto result = scratch.run ({ "render", "impulse.wav", "out.wav", "--quiet" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const Audio out = readAudio (scratch.file ("out.wav"));
    ASSERT_EQ (out.samples.getNumChannels(), 2);
    ASSERT_EQ (out.samples.getNumSamples(), 2048 + 512) << "input plus one partition of tail";

    const float* table = builtin::table (builtin::rateBucket (48000), 1);
    for (int ear = 0; ear < 2; ++ear)
        for (int i = 0; i < out.samples.getNumSamples(); ++i)
        {
            float expected = 0.0f;
            for (const auto& [direction, weight] : directions)
                expected += i < builtin::tapsPerRow ? weight * table[builtin::rowOffset (ear, direction) + i] : 0.0f;
            ASSERT_NEAR (out.samples.getSample (ear, i), expected, 2.0e-6f) << "ear " << ear << ", sample " << i;
        }
}

// Names run Channel1 to Channel6; Channel4 is the LFE.
INSTANTIATE_TEST_SUITE_P (FiveOne, ImpulseInEachChannel, ::testing::ValuesIn (fiveOneChannelsOnGrid),
                          [] (const auto& testCase) { return "Channel" + std::to_string (testCase.param.channel + 1); });

// Glides, fades and the LFE filter all run per sample, and the engine works in fixed steps
// whatever the block size, so the block size must not change the output.
TEST (RenderBlockSize, SmallAndLargeBlocksGiveTheSameOutput)
{
    ScratchDirectory scratch;
    // 5 * 48000 + 7 samples is a length that neither 64 nor 8192 divides, so both runs end on a
    // partial block.
    writeAudio (scratch.file ("long.wav"), noise (fiveOneChannels, 5 * 48000 + 7, 0.25f, 1), rate, 32);
    const std::string sofa = sourceFile ("resources/hrir/HRIR_L2354.sofa").getFullPathName().toStdString();

    // The output names are built from the block string: out64.wav and out8192.wav.
    for (const char* block : { "64", "8192" })
    {
        const auto result = scratch.run ({ "render", "long.wav", std::string ("out") + block + ".wav", "--block", block,
                                           "--sofa", sofa, "--lfe-lowpass", "--gain-db", "-7.5", "--quiet" });
        ASSERT_EQ (result.exitCode, 0) << result.err;
    }
    const Audio small = readAudio (scratch.file ("out64.wav"));
    const Audio large = readAudio (scratch.file ("out8192.wav"));
    ASSERT_EQ (small.samples.getNumSamples(), large.samples.getNumSamples());
    // The output must not be near-silent; otherwise two equal outputs would prove nothing.
    EXPECT_GT (small.samples.getMagnitude (0, small.samples.getNumSamples()), 0.01f);
    EXPECT_LE (maxDifference (small.samples, large.samples), 1.0e-6f);
}

// A head turning 90 degrees to the left over one second: before the turn the render is the one
// looking ahead, and once the speakers' glide has settled after it, the one turned by 90.
TEST (RenderHeadMotion, ATurnEndsWhereTheStillRendersAre)
{
    ScratchDirectory scratch;
    writeAudio (scratch.file ("in.wav"), noise (fiveOneChannels, 3 * 48000, 0.2f, 4), rate, 32);
    // One comment line and a header come before the keyframes: looking ahead until 0.5 s, then
    // turned 90 degrees to the left by 1.5 s.
    scratch.file ("turn.csv").replaceWithText ("# a turn to the left\nseconds,yaw,pitch,roll\n0.5,0,0,0\n1.5,90,0,0\n");
    ASSERT_EQ (scratch.run ({ "render", "in.wav", "turn.wav", "--head-motion", "turn.csv", "--quiet" }).exitCode, 0);
    ASSERT_EQ (scratch.run ({ "render", "in.wav", "ahead.wav", "--quiet" }).exitCode, 0);
    ASSERT_EQ (scratch.run ({ "render", "in.wav", "left.wav", "--yaw", "90", "--quiet" }).exitCode, 0);

    const Audio turn = readAudio (scratch.file ("turn.wav"));
    const Audio ahead = readAudio (scratch.file ("ahead.wav"));
    const Audio left = readAudio (scratch.file ("left.wav"));
    // Gives the largest absolute difference between the turn render and a still render over
    // samples [from, to) in both ears.
    auto worstOver = [&turn] (const Audio& still, int from, int to)
    {
        float worst = 0.0f;
        for (int ear = 0; ear < 2; ++ear)
            for (int i = from; i < to; ++i)
                worst = std::max (worst, std::abs (turn.samples.getSample (ear, i) - still.samples.getSample (ear, i)));
        return worst;
    };
    // Counted from the end of the turn at sample 72000 (1.5 s): 4096 + 1024 = 5120 samples later.
    const int settled = 4096 + 2 * 512; // the glide's snap, then the engine's memory of the turn
    // Until 0.5 s (24000 samples) the turn must equal the ahead render exactly, and after settling
    // it must equal the left render exactly. The opposite pairs must differ, which shows that the
    // equalities are not trivially true.
    EXPECT_EQ (worstOver (ahead, 0, 24000), 0.0f);
    EXPECT_GT (worstOver (ahead, 72000 + settled, 3 * 48000), 0.01f);
    EXPECT_EQ (worstOver (left, 72000 + settled, 3 * 48000), 0.0f);
    EXPECT_GT (worstOver (left, 0, 24000), 0.01f);
    // Halfway through the turn the head is on its way, neither ahead nor turned yet.
    EXPECT_GT (worstOver (ahead, 48000, 60000), 0.01f);
    EXPECT_GT (worstOver (left, 48000, 60000), 0.01f);
}

TEST (RenderGain, ScalesTheWholeOutputByTheGivenLevel)
{
    ScratchDirectory scratch;
    writeAudio (scratch.file ("in.wav"), noise (2, 20000, 0.2f, 2), rate, 32);
    ASSERT_EQ (scratch.run ({ "render", "in.wav", "unity.wav", "--quiet" }).exitCode, 0);
    ASSERT_EQ (scratch.run ({ "render", "in.wav", "quiet.wav", "--gain-db", "-20", "--quiet" }).exitCode, 0);

    const Audio unity = readAudio (scratch.file ("unity.wav"));
    // -20 dB is a factor of 0.1, so scaling by 10 must give back the unity render within 1e-5.
    Audio quiet = readAudio (scratch.file ("quiet.wav"));
    quiet.samples.applyGain (10.0f); // from the very first sample: the gain does not glide in
    EXPECT_LE (maxDifference (unity.samples, quiet.samples), 1.0e-5f);
}

TEST (RenderSolo, RendersOnlyTheSoloedChannels)
{
    ScratchDirectory scratch;
    auto input = noise (2, 20000, 0.2f, 3);
    writeAudio (scratch.file ("both.wav"), input, rate, 32);
    // Clearing the first channel leaves only the right channel's signal, which --solo 2 must
    // reproduce, so solo numbers count from one.
    input.clear (0, 0, input.getNumSamples());
    writeAudio (scratch.file ("right-only.wav"), input, rate, 32);

    ASSERT_EQ (scratch.run ({ "render", "both.wav", "solo.wav", "--solo", "2", "--quiet" }).exitCode, 0);
    ASSERT_EQ (scratch.run ({ "render", "right-only.wav", "reference.wav", "--quiet" }).exitCode, 0);
    EXPECT_LE (maxDifference (readAudio (scratch.file ("solo.wav")).samples, readAudio (scratch.file ("reference.wav")).samples), 1.0e-6f);
}

struct FormatCase
{
    const char* name;
    const char* input;
    // The bit depth written for the input; 32 writes floats, as the WavFloatStaysFloat case
    // expects.
    int inputBits;
    // Extra CLI arguments, appended after the default ones.
    std::vector<std::string> options;
    const char* output;
    int expectedBits;
    bool expectedFloat;
};

void PrintTo (const FormatCase& format, std::ostream* stream)
{
    *stream << format.name;
}

class RenderFormats : public ::testing::TestWithParam<FormatCase>
{
};

// Every readable format renders the same audio, and the output keeps the input's sample
// format unless told otherwise (FLAC cannot hold floats, so it gets 24 bits).
TEST_P (RenderFormats, ReadsTheInputAndWritesTheChosenFormat)
{
    const auto& format = GetParam();
    ScratchDirectory scratch;
    const auto input = noise (4, 10000, 0.2f, 4);
    // Every case is compared with a render of the same input written as 24-bit WAV, whatever the
    // case's input format.
    writeAudio (scratch.file ("reference.wav"), input, rate, 24);
    writeAudio (scratch.file (format.input), input, rate, format.inputBits);

    std::vector<std::string> arguments { "render", format.input, format.output, "--quiet" };
    arguments.insert (arguments.end(), format.options.begin(), format.options.end());
    const auto result = scratch.run (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    // The reference is rendered to floats so that its own quantisation does not add to the error.
    ASSERT_EQ (scratch.run ({ "render", "reference.wav", "reference-out.wav", "--bits", "32f", "--quiet" }).exitCode, 0);

    const Audio out = readAudio (scratch.file (format.output));
    EXPECT_EQ (out.bitsPerSample, format.expectedBits);
    EXPECT_EQ (out.floatingPoint, format.expectedFloat);
    EXPECT_EQ (out.sampleRate, rate);
    // Sixteen bits at either end leave quantisation steps of 1/32768 of full scale, so a looser
    // bound applies; 24 bits and floats get 1e-5.
    const float quantisation = format.inputBits == 16 || format.expectedBits == 16 ? 1.0e-3f : 1.0e-5f;
    EXPECT_LE (maxDifference (out.samples, readAudio (scratch.file ("reference-out.wav")).samples), quantisation);
}

// The FLAC output cases show floats falling back to 24 bits, and --bits overriding the kept depth
// in both directions.
INSTANTIATE_TEST_SUITE_P (
    InputsAndOutputs, RenderFormats,
    ::testing::Values (FormatCase { "Wav24KeepsItsDepth", "in.wav", 24, {}, "out.wav", 24, false },
                       FormatCase { "Wav16KeepsItsDepth", "in.wav", 16, {}, "out.wav", 16, false },
                       FormatCase { "WavFloatStaysFloat", "in.wav", 32, {}, "out.wav", 32, true },
                       FormatCase { "Aiff", "in.aiff", 24, {}, "out.wav", 24, false },
                       FormatCase { "Flac", "in.flac", 24, {}, "out.wav", 24, false },
                       FormatCase { "FloatToFlacGets24Bits", "in.wav", 32, {}, "out.flac", 24, false },
                       FormatCase { "FlacWith16Bits", "in.wav", 24, { "--bits", "16" }, "out.flac", 16, false },
                       FormatCase { "WavWithFloats", "in.wav", 16, { "--bits", "32f" }, "out.wav", 32, true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

struct LayoutCase
{
    const char* name;
    int fileChannels;
    std::vector<std::string> options;
    // The layout id the CLI must report as its choice.
    int expectedId;
};

void PrintTo (const LayoutCase& layout, std::ostream* stream)
{
    *stream << layout.name;
}

class RenderLayoutChoice : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (RenderLayoutChoice, UsesTheNamedOrAutomaticLayout)
{
    const auto& layout = GetParam();
    ScratchDirectory scratch;
    writeAudio (scratch.file ("in.wav"), noise (layout.fileChannels, 4800, 0.1f, 5), rate, 24);

    // --quiet is left out here, because the chosen layout is read from the standard output.
    std::vector<std::string> arguments { "render", "in.wav", "out.wav" };
    arguments.insert (arguments.end(), layout.options.begin(), layout.options.end());
    const auto result = scratch.run (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    // Looks for the text layout, the id and the opening quote of the layout's name.
    EXPECT_NE (result.out.find ("layout " + std::to_string (layout.expectedId) + " \""), std::string::npos) << result.out;
}

// The automatic cases choose from the channel count alone; the rest name the layout by a short
// name, a numeric id or a list name matched in any case.
INSTANTIATE_TEST_SUITE_P (
    ShortNamesIdsAndListNames, RenderLayoutChoice,
    ::testing::Values (LayoutCase { "Automatic6", 6, {}, 4 }, LayoutCase { "Automatic12", 12, {}, 21 },
                       LayoutCase { "Automatic24", 24, {}, 25 }, LayoutCase { "Short22_2", 24, { "--layout", "22.2" }, 27 },
                       LayoutCase { "Short8_0", 8, { "--layout", "8.0" }, 12 }, LayoutCase { "Short7_1", 8, { "--layout", "7.1" }, 8 },
                       LayoutCase { "Short5_1_6", 12, { "--layout", "5.1.6" }, 23 },
                       LayoutCase { "Short5_1_4", 10, { "--layout", "5.1.4" }, 20 },
                       LayoutCase { "ListNameAnyCase", 6, { "--layout", "5.1 - l c r ls rs lfe" }, 5 }, LayoutCase { "Id", 6, { "--layout", "6" }, 6 },
                       LayoutCase { "FullListName", 8, { "--layout", "7.1 - L C R Sl Sr Ls Rs Lfe" }, 9 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (RenderLayoutChoice, NamesTheChannelsALayoutLeavesOut)
{
    ScratchDirectory scratch;
    writeAudio (scratch.file ("in.wav"), noise (24, 4800, 0.1f, 6), rate, 24);
    const auto result = scratch.run ({ "render", "in.wav", "out.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    // Twenty-four channels select layout 25 automatically, which uses 14 of them; the render still
    // succeeds and names the channels left out on standard error.
    EXPECT_NE (result.err.find ("channels 15-24 of in.wav are not part of layout 25"), std::string::npos) << result.err;
}
// A correction file as the public collections write it, parsed and rendered: the spectrum of
// the corrected render divided by that of the plain one is the EQ's response, computed here
// from the filters' analog prototypes.
TEST (RenderHeadphoneEq, MultipliesTheRenderByTheEqResponse)
{
    ScratchDirectory scratch;
    // The same text is parsed below for the expected response, so the file and the expectation
    // come from one source.
    test::writeText (scratch.file ("HD 650 ParametricEQ.txt"), test::tenFilterEq());
    constexpr int length = 48000;
    juce::AudioBuffer<float> impulse (1, length);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    writeAudio (scratch.file ("impulse.wav"), impulse, rate, 32);

    // Both renders are written as floats, so quantisation does not blur a 0.05 dB check.
    const auto plain = scratch.run ({ "render", "impulse.wav", "plain.wav", "--bits", "32f", "--quiet" });
    ASSERT_EQ (plain.exitCode, 0) << plain.err;
    const auto corrected = scratch.run ({ "render", "impulse.wav", "corrected.wav", "--bits", "32f", "--quiet",
                                          "--headphone-eq", "HD 650 ParametricEQ.txt" });
    ASSERT_EQ (corrected.exitCode, 0) << corrected.err;

    const auto eq = ParametricEqReader::read (test::tenFilterEq()).eq;
    ASSERT_TRUE (eq.has_value());
    const Audio a = readAudio (scratch.file ("plain.wav")), b = readAudio (scratch.file ("corrected.wav"));
    ASSERT_EQ (a.samples.getNumSamples(), b.samples.getNumSamples());

    // A 65536-point transform of the one-second renders, zero-padded. Both renders are framed the
    // same way, so their ratio cancels the HRIR's own response.
    constexpr int size = 1 << 16;
    const auto fft = Fft::create (size);
    std::vector<float> frame (size), re (size / 2 + 1), im (size / 2 + 1), re2 (size / 2 + 1), im2 (size / 2 + 1);
    for (int ear = 0; ear < 2; ++ear)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy_n (a.samples.getReadPointer (ear), std::min (size, a.samples.getNumSamples()), frame.begin());
        fft->forward (frame.data(), { re.data(), im.data() });
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy_n (b.samples.getReadPointer (ear), std::min (size, b.samples.getNumSamples()), frame.begin());
        fft->forward (frame.data(), { re2.data(), im2.data() });

        double worst = 0.0;
        // Bins from ceil(20 * 65536 / 48000) = 28 to floor(20000 * 65536 / 48000) = 27306 cover 20
        // Hz to 20 kHz.
        for (int k = (int) std::ceil (20.0 * size / rate); k <= (int) (20000.0 * size / rate); ++k)
        {
            const double hz = k * rate / size;
            // A power ratio in dB, 10 log10 of |B|^2 / |A|^2, compared with 20 log10 of the
            // prototype's magnitude, which is the same quantity.
            const double measured = 10.0 * std::log10 ((re2[(size_t) k] * (double) re2[(size_t) k] + im2[(size_t) k] * (double) im2[(size_t) k])
                                                       / (re[(size_t) k] * (double) re[(size_t) k] + im[(size_t) k] * (double) im[(size_t) k]));
            const double expected = 20.0 * std::log10 (std::abs (test::prototypeResponse (*eq, hz, rate)));
            worst = std::max (worst, std::abs (measured - expected));
        }
        // The worst deviation within the audio band must stay below 0.05 dB for each ear.
        EXPECT_LT (worst, 0.05) << "ear " << ear;
    }
}
} // namespace
