#include "support/ProcessorHarness.h"

#include "dsp/LfeLowpass.h"
#include "hrir/BuiltinHrirTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvalune;
using namespace orvalune::test;

namespace
{
juce::AudioBuffer<float> silence (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    return buffer;
}

void processOnce (OrvaluneAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}
} // namespace

TEST (ProcessorIdentity, AcceptsExactlyTheSixteenChannelConfigurations)
{
    OrvaluneAudioProcessor processor (Host::other);
    const std::set<std::pair<int, int>> accepted { { 2, 2 }, { 1, 2 }, { 4, 2 }, { 4, 4 }, { 6, 2 }, { 6, 6 },
                                                   { 8, 2 }, { 8, 8 }, { 10, 2 }, { 10, 10 }, { 12, 2 },
                                                   { 12, 12 }, { 14, 2 }, { 14, 14 }, { 24, 2 }, { 24, 24 } };
    for (int in = 1; in <= 26; ++in)
        for (int out = 1; out <= 26; ++out)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (in));
            layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (out));
            EXPECT_EQ (processor.checkBusesLayoutSupported (layout), accepted.count ({ in, out }) == 1)
                << in << " in, " << out << " out";
        }
    EXPECT_EQ (processor.getLatencySamples(), 512);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 24);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

struct HostChoice
{
    int channels;
    Host host;
    int expectedId;
};

class AutomaticConfiguration : public ::testing::TestWithParam<HostChoice>
{
};

TEST_P (AutomaticConfiguration, FollowsChannelCountAndHost)
{
    const auto [channels, host, expectedId] = GetParam();
    auto processor = makeProcessor (channels, 2, host);
    ASSERT_NE (processor, nullptr);

    // Cubase and Nuendo choose at the first block, every other host in prepareToPlay.
    EXPECT_EQ (processor->getSettings().inputConfigID, host == Host::steinberg ? -1 : expectedId);
    auto block = silence (channels, 64);
    processOnce (*processor, block);
    EXPECT_EQ (processor->getSettings().inputConfigID, expectedId);
}

INSTANTIATE_TEST_SUITE_P (ByHostAndChannelCount, AutomaticConfiguration,
                          ::testing::Values (HostChoice { 1, Host::other, 0 }, HostChoice { 2, Host::other, 1 },
                                             HostChoice { 4, Host::logic, 2 }, HostChoice { 6, Host::proTools, 5 },
                                             HostChoice { 6, Host::logic, 7 }, HostChoice { 6, Host::other, 4 },
                                             HostChoice { 6, Host::steinberg, 4 }, HostChoice { 8, Host::proTools, 9 },
                                             HostChoice { 8, Host::logic, 11 }, HostChoice { 8, Host::other, 8 },
                                             HostChoice { 10, Host::proTools, 19 }, HostChoice { 10, Host::logic, 18 },
                                             HostChoice { 12, Host::other, 21 }, HostChoice { 14, Host::proTools, 25 },
                                             HostChoice { 24, Host::other, 25 }));

struct NamedChoice
{
    const char* name;
    juce::AudioChannelSet set;
    Host host;
    int expectedId;
};

void PrintTo (const NamedChoice& c, std::ostream* os) { *os << c.name; }

class NamedLayoutConfiguration : public ::testing::TestWithParam<NamedChoice>
{
};

// A named layout chooses the configuration of its own format, not the one of its channel count.
TEST_P (NamedLayoutConfiguration, FollowsTheFormat)
{
    const auto& c = GetParam();
    auto processor = std::make_unique<OrvaluneAudioProcessor> (c.host);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.set);
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor->setBusesLayout (layout));
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    auto block = silence (c.set.size(), 64);
    processOnce (*processor, block);
    EXPECT_EQ (processor->getSettings().inputConfigID, c.expectedId);
}

using Set = juce::AudioChannelSet;
INSTANTIATE_TEST_SUITE_P (ByNamedLayout, NamedLayoutConfiguration,
                          ::testing::Values (NamedChoice { "Mono", Set::mono(), Host::other, 0 },
                                             NamedChoice { "Stereo", Set::stereo(), Host::other, 1 },
                                             NamedChoice { "Quad", Set::quadraphonic(), Host::other, 2 },
                                             NamedChoice { "Surround51", Set::create5point1(), Host::other, 4 },
                                             NamedChoice { "Surround51InProTools", Set::create5point1(), Host::proTools, 4 },
                                             NamedChoice { "Surround71", Set::create7point1(), Host::other, 8 },
                                             NamedChoice { "Surround512", Set::create5point1point2(), Host::other, 17 },
                                             NamedChoice { "Surround712", Set::create7point1point2(), Host::proTools, 18 },
                                             NamedChoice { "Surround514", Set::create5point1point4(), Host::other, 20 },
                                             NamedChoice { "Surround714", Set::create7point1point4(), Host::steinberg, 21 },
                                             NamedChoice { "Surround716", Set::create7point1point6(), Host::other, 25 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (ProcessorConfiguration, FirstBlockWithoutPrepareChoosesAndRenders)
{
    auto processor = makeProcessor (6, 2, Host::other, false);
    auto input = noise (6, 4096, 1);
    const auto output = processInBlocks (*processor, input, 256);
    EXPECT_EQ (processor->getSettings().inputConfigID, 4);
    EXPECT_GT (output.getMagnitude (0, 1024, 3072), 0.01f);
    EXPECT_GT (output.getMagnitude (1, 1024, 3072), 0.01f);
}

TEST (ProcessorConfiguration, ChoiceNeedingMoreChannelsThanTheHostGivesRevertsAtTheNextBlock)
{
    auto processor = makeProcessor (6);
    processor->setInputConfiguration (21);
    EXPECT_EQ (processor->getSettings().inputConfigID, 21);
    auto block = silence (6, 512);
    processOnce (*processor, block);
    EXPECT_EQ (processor->getSettings().inputConfigID, 4);
}

TEST (ProcessorConfiguration, ApplyingATableRowFillsDirectionsAndLfeChannels)
{
    auto processor = makeProcessor (24);
    processor->setInputConfiguration (27);
    auto s = processor->getSettings();
    EXPECT_EQ (s.lfeChannel1, 3);
    EXPECT_EQ (s.lfeChannel2, 9);
    EXPECT_EQ (s.speakerAzimuth[3], -15.0f);
    EXPECT_EQ (s.speakerAzimuth[9], 15.0f);
    EXPECT_EQ (s.speakerElevation[9], -15.0f);

    // A smaller layout keeps the azimuths past its channels and levels every elevation.
    processor->setInputConfiguration (4);
    s = processor->getSettings();
    EXPECT_EQ (s.numLayoutChannels, 6);
    EXPECT_EQ (s.lfeChannel2, SpeakerLayout::noLfe);
    EXPECT_EQ (s.speakerAzimuth[6], -30.0f);
    EXPECT_EQ (s.speakerAzimuth[23], 45.0f);
    for (int c = 6; c < 24; ++c)
        EXPECT_EQ (s.speakerElevation[(size_t) c], 0.0f);

    // An ID outside the table renders Mono but is kept as given.
    processor->setInputConfiguration (57);
    s = processor->getSettings();
    EXPECT_EQ (s.inputConfigID, 57);
    EXPECT_EQ (s.numLayoutChannels, 1);
}

TEST (ProcessorConfiguration, TwentyFourChannelsRenderOnlyTheFourteenOfConfiguration25)
{
    auto processor = makeProcessor (24);
    EXPECT_EQ (processor->getSettings().inputConfigID, 25);
    auto input = silence (24, 8192);
    auto source = noise (1, 8192, 2);
    for (int c = 14; c < 24; ++c)
        input.copyFrom (c, 0, source, 0, 0, 8192);
    const auto output = processInBlocks (*processor, input, 512);
    EXPECT_EQ (output.getMagnitude (0, 0, 8192), 0.0f);
    EXPECT_EQ (output.getMagnitude (1, 0, 8192), 0.0f);
}

// A channel that leaves the layout is rendered for one more block with a 1 -> 0 ramp, and one
// that joins it ramps 0 -> 1. The reference keeps the 12-channel layout and ramps by hand.
TEST (ProcessorConfiguration, ChannelsFadeOutAndInOverOneBlockOnAConfigurationChange)
{
    constexpr int block = 480;
    constexpr int channel = 5; // Rs at 135 degrees, elevation 0 in both directions of travel
    auto changing = makeProcessor (12);
    auto reference = makeProcessor (12);
    const auto source = noise (1, block * 12, 3);

    juce::AudioBuffer<float> out1, out2;
    for (int b = 0; b < 12; ++b)
    {
        if (b == 6)
            changing->setInputConfiguration (1);
        if (b == 9)
            changing->setInputConfiguration (21);

        auto a = silence (12, block);
        a.copyFrom (channel, 0, source, 0, b * block, block);
        auto r = silence (12, block);
        r.copyFrom (channel, 0, source, 0, b * block, block);
        if (b == 6)
            r.applyGainRamp (channel, 0, block, 1.0f, 0.0f);
        if (b == 7 || b == 8)
            r.clear();
        if (b == 9)
            r.applyGainRamp (channel, 0, block, 0.0f, 1.0f);

        processOnce (*changing, a);
        processOnce (*reference, r);
        for (int ear = 0; ear < 2; ++ear)
            for (int i = 0; i < block; ++i)
                ASSERT_NEAR (a.getSample (ear, i), r.getSample (ear, i), 1.0e-6f) << "block " << b << " sample " << i;
    }
}

TEST (ProcessorConfiguration, SelectingTheConfigurationInForceKeepsTheSolo)
{
    auto processor = makeProcessor (6);
    processor->setChannelSolo (2, true, true);
    processor->setInputConfiguration (4);
    EXPECT_TRUE (processor->getSettings().soloActive);
    processor->setInputConfiguration (5);
    EXPECT_FALSE (processor->getSettings().soloActive);
    EXPECT_FALSE (processor->getSettings().channelSolo[2]);
}

TEST (ProcessorRendering, ImpulseOnAGridDirectionGivesThatDirectionsResponseAfterTheLatency)
{
    auto processor = makeProcessor (2); // Stereo: L at -30 degrees, grid direction 27
    auto input = silence (2, 8192);
    constexpr int impulseAt = 5000; // after the start-up glide of the panner weights
    input.setSample (0, impulseAt, 1.0f);
    const auto output = processInBlocks (*processor, input, 256);

    const float* table = builtin::table (builtin::rateBucket (48000), 1);
    for (int ear = 0; ear < 2; ++ear)
        for (int tap = 0; tap < 512 && impulseAt + 512 + tap < 8192; ++tap)
            ASSERT_NEAR (output.getSample (ear, impulseAt + 512 + tap), table[builtin::rowOffset (ear, 27) + tap], 1.0e-6f)
                << "ear " << ear << " tap " << tap;
    // Before the response only the rounding of the transforms.
    EXPECT_LT (output.getMagnitude (0, 0, impulseAt + 512), 1.0e-6f);
}

TEST (ProcessorRendering, LongHostBlocksEqualTheSameAudioInSmallBlocks)
{
    auto whole = makeProcessor (6);
    auto pieces = makeProcessor (6);
    const auto input = noise (6, 3 * 10000, 4);
    const auto a = processInBlocks (*whole, input, 10000);
    const auto b = processInBlocks (*pieces, input, 500);
    // The start-up glide of the panner weights is checked once per block, so it ends at a point
    // that depends on the block size; compare once it is over.
    EXPECT_LT (maxDifference (a, b, 2, 10000), 1.0e-6f);
}

TEST (ProcessorRendering, ZeroSampleBlocksAreHarmless)
{
    auto processor = makeProcessor (6);
    auto empty = silence (6, 0);
    processOnce (*processor, empty);
    const auto output = processInBlocks (*processor, noise (6, 2048, 5), 512);
    for (int i = 0; i < 2048; ++i)
        ASSERT_TRUE (std::isfinite (output.getSample (0, i)));
}

TEST (ProcessorRendering, FurtherOutputChannelsAreSilenced)
{
    auto processor = makeProcessor (6, 6);
    const auto output = processInBlocks (*processor, noise (6, 2048, 6), 512);
    for (int c = 2; c < 6; ++c)
        EXPECT_EQ (output.getMagnitude (c, 0, 2048), 0.0f) << c;
}

TEST (ProcessorGain, GlidesByTheOnePoleLawAndSnapsToTheTarget)
{
    auto gliding = makeProcessor (2);
    auto steady = makeProcessor (2);
    const auto input = noise (2, 48000, 7);
    constexpr int block = 512;
    constexpr int changeBlock = 8;

    const float target = GainParameter::linearGainFor (0.5f); // -40 dB
    float expected = 1.0f;
    bool snapped = false;
    for (int b = 0; b * block < input.getNumSamples(); ++b)
    {
        const int n = std::min (block, input.getNumSamples() - b * block);
        if (b == changeBlock)
            gliding->getGainParameter().setValueNotifyingHost (0.5f);
        juce::AudioBuffer<float> g (2, n), s (2, n);
        for (int c = 0; c < 2; ++c)
        {
            g.copyFrom (c, 0, input, c, b * block, n);
            s.copyFrom (c, 0, input, c, b * block, n);
        }
        processOnce (*gliding, g);
        processOnce (*steady, s);

        const bool glideThisBlock = b >= changeBlock && std::abs (expected - target) > 1.0e-6f;
        for (int i = 0; i < n; ++i)
        {
            if (glideThisBlock)
                expected = (float) (0.995 * expected + 0.005 * target);
            else if (b >= changeBlock)
            {
                expected = target;
                snapped = true;
            }
            ASSERT_NEAR (g.getSample (0, i), s.getSample (0, i) * expected, 1.0e-6f) << "block " << b << " sample " << i;
        }
    }
    EXPECT_TRUE (snapped);
}

TEST (ProcessorSolo, ExclusiveAndAdditiveSoloMatchRenderingOnlyThoseChannels)
{
    constexpr int settle = 16384; // the panner glide and the filter tails die out well before this
    auto input = noise (4, 4 * settle, 8);
    auto soloed = makeProcessor (4);

    struct Step
    {
        std::function<void()> action;
        std::vector<int> audible;
    };
    const std::vector<Step> steps {
        { [&] { soloed->setChannelSolo (2, true, true); }, { 2 } },
        { [&] { soloed->setChannelSolo (0, true, false); }, { 0, 2 } },
        { [&] { soloed->setChannelSolo (0, false, false); soloed->setChannelSolo (2, false, false); }, { 0, 1, 2, 3 } },
    };

    processInBlocks (*soloed, juce::AudioBuffer<float> (input), 512);
    for (const auto& step : steps)
    {
        step.action();
        auto reference = makeProcessor (4);
        juce::AudioBuffer<float> only (input);
        for (int c = 0; c < 4; ++c)
            if (std::find (step.audible.begin(), step.audible.end(), c) == step.audible.end())
                only.clear (c, 0, only.getNumSamples());

        const auto a = processInBlocks (*soloed, input, 512);
        const auto b = processInBlocks (*reference, only, 512);
        EXPECT_LT (maxDifference (a, b, 2, settle), 1.0e-5f);
    }
    EXPECT_FALSE (soloed->getSettings().soloActive);
}

TEST (ProcessorSolo, SoloedOutChannelsShowNoActivity)
{
    auto processor = makeProcessor (4);
    processor->setChannelSolo (1, true, true);
    processInBlocks (*processor, noise (4, 1024, 9), 256);
    EXPECT_EQ (processor->getChannelActivity (0), 0);
    EXPECT_EQ (processor->getChannelActivity (1), 10240 / 256);
}

TEST (ProcessorActivity, HoldsForAboutTenThousandSamplesThenFallsByOnePerBlock)
{
    auto processor = makeProcessor (2);
    auto loud = noise (2, 256, 10);
    processOnce (*processor, loud);
    EXPECT_EQ (processor->getChannelActivity (0), 40);
    for (int expected = 39; expected >= 0; --expected)
    {
        auto quiet = silence (2, 256);
        quiet.setSample (0, 3, 0.00009f); // below the threshold
        processOnce (*processor, quiet);
        ASSERT_EQ (processor->getChannelActivity (0), expected);
    }
}

TEST (ProcessorBypass, MonoInputReachesBothEarsUndelayedAndExtraOutputsAreSilent)
{
    juce::MidiBuffer midi;
    auto mono = makeProcessor (1, 2);
    auto first = noise (2, 300, 11);
    mono->processBlockBypassed (first, midi); // the block that fades into the bypass

    auto input = noise (2, 300, 11);
    input.clear (1, 0, 300);
    auto buffer = input;
    mono->processBlockBypassed (buffer, midi);
    for (int i = 0; i < 300; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i));
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (0, i));
    }

    auto wide = makeProcessor (6, 6);
    auto six = noise (6, 300, 12);
    auto copy = six;
    wide->processBlockBypassed (copy, midi);
    copy = six;
    wide->processBlockBypassed (copy, midi);
    for (int c = 0; c < 6; ++c)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (copy.getSample (c, i), c < 2 ? six.getSample (c, i) : 0.0f);
}

// Bypassed, a block holding NaN or infinity comes out silent rather than passing it on: in the
// block that fades into the bypass, while bypassed, and in the block that fades out of it.
TEST (ProcessorBypass, NeverPassesNonFiniteSamples)
{
    struct Case
    {
        int inputs, outputs;
        float bad;
    };
    const Case cases[] = { { 1, 2, std::numeric_limits<float>::quiet_NaN() },
                           { 2, 2, std::numeric_limits<float>::infinity() },
                           { 6, 6, -std::numeric_limits<float>::infinity() },
                           { 12, 12, std::numeric_limits<float>::quiet_NaN() } };
    for (const auto& c : cases)
    {
        auto processor = makeProcessor (c.inputs, c.outputs);
        juce::MidiBuffer midi;
        for (int block = 0; block < 4; ++block)
        {
            auto buffer = noise (std::max (c.inputs, c.outputs), 256, 40u + (unsigned) block);
            buffer.setSample (0, 17, c.bad);
            buffer.setSample (c.inputs - 1, 200, c.bad);
            block < 3 ? processor->processBlockBypassed (buffer, midi) : processor->processBlock (buffer, midi);
            for (int ch = 0; ch < c.outputs; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)))
                        << c.inputs << " inputs, block " << block << ", output " << ch << ", sample " << i;
        }
    }
}

// Switching the bypass fades over one block between the rendered and the passed-through
// signal, and nothing from before the bypass comes back after it. The reference renders the
// same audio with silence in place of the bypassed stretch.
TEST (ProcessorBypass, SwitchingFadesOverOneBlockAndLeavesNothingBehind)
{
    constexpr int block = 512, numBlocks = 12, fadeOut = 4, fadeIn = 9;
    auto bypassing = makeProcessor (2);
    auto reference = makeProcessor (2);
    const auto source = noise (2, block * numBlocks, 17);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        const bool bypassed = b >= fadeOut && b < fadeIn;
        juce::AudioBuffer<float> dry (2, block), a (2, block), r (2, block);
        for (int c = 0; c < 2; ++c)
            dry.copyFrom (c, 0, source, c, b * block, block);
        a.makeCopyOf (dry);
        r.makeCopyOf (dry);
        if (bypassed && b != fadeOut)
            r.clear();

        bypassed ? bypassing->processBlockBypassed (a, midi) : bypassing->processBlock (a, midi);
        reference->processBlock (r, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
            {
                const float w = (float) i / (float) block;
                const float wet = r.getSample (c, i), pass = dry.getSample (c, i);
                const float expected = b == fadeOut  ? (1 - w) * wet + w * pass
                                     : b == fadeIn   ? (1 - w) * pass + w * wet
                                     : bypassed      ? pass
                                                     : wet;
                ASSERT_NEAR (a.getSample (c, i), expected, 1.0e-5f) << "block " << b << " sample " << i;
            }
    }
}

// With the low-pass on, the LFE channel enters the panners filtered (after a one-block fade
// from the plain signal); the reference renders that signal with the filter off.
TEST (ProcessorLfe, LowPassesTheLfeChannelBeforePanning)
{
    constexpr int block = 512, length = 8 * block, lfe = 3;
    auto filtering = makeProcessor (6);
    auto plain = makeProcessor (6);
    filtering->setLfeLowpass (LfeLowpassMode::on);

    auto input = silence (6, length);
    const auto source = noise (1, length, 13);
    input.copyFrom (lfe, 0, source, 0, 0, length);

    auto expected = silence (6, length);
    expected.copyFrom (lfe, 0, source, 0, 0, length);
    LfeLowpass lowpass;
    lowpass.processInPlace (expected.getWritePointer (lfe), length);
    for (int i = 0; i < block; ++i)
    {
        const float w = (float) i / (float) block;
        expected.setSample (lfe, i, (1 - w) * source.getSample (0, i) + w * expected.getSample (lfe, i));
    }

    const auto a = processInBlocks (*filtering, input, block);
    const auto b = processInBlocks (*plain, expected, block);
    EXPECT_LT (maxDifference (a, b, 2), 1.0e-6f);
    EXPECT_EQ (filtering->getSettings().lfeLowpass, LfeLowpassMode::on);
}

// NaN or infinity in one block must not leave the filter states, glides or delay lines broken;
// sent to the gain parameter, it leaves the gain as it was.
TEST (ProcessorRobustness, ANonFiniteBlockComesOutSilentAndTheNextOnesAreFinite)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        auto processor = makeProcessor (6);
        processor->setLfeLowpass (LfeLowpassMode::on);
        processInBlocks (*processor, noise (6, 4096, 14), 512);

        auto poisoned = noise (6, 512, 15);
        poisoned.setSample (3, 100, bad); // the LFE channel, through the low-pass
        poisoned.setSample (0, 7, bad);
        juce::MidiBuffer midi;
        processor->processBlock (poisoned, midi);
        EXPECT_EQ (poisoned.getMagnitude (0, 512), 0.0f);

        const auto after = processInBlocks (*processor, noise (6, 8192, 16), 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 8192; ++i)
                ASSERT_TRUE (std::isfinite (after.getSample (c, i))) << bad;
        EXPECT_GT (after.getMagnitude (0, 4096, 4096), 0.01f);

        auto stereo = makeProcessor (2);
        stereo->getGainParameter().setValueNotifyingHost (bad);
        EXPECT_FLOAT_EQ (stereo->getGainParameter().getValue(), 0.9f) << bad;
    }
}
