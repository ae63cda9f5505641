#include "support/ExpectedLayouts.h"
#include "support/ProcessorHarness.h"

#include "dsp/VirtualSpeakerPanner.h"
#include "hrir/BuiltinHrirTables.h"
#include "processor/GainParameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

using namespace orvalune;
using namespace orvalune::test;

namespace
{
// The panner weights glide to a new direction within about 2300 samples; the impulses come after.
constexpr int settleSamples = 4096;
// The engine's latency plus one 512-tap response: each impulse's output is over before the next.
constexpr int impulseSpacing = orvalune::engineLatency + builtin::tapsPerRow;
constexpr int blockSize = 512;
// A level difference between the ears that no loudspeaker straight ahead or behind reaches.
constexpr double clearlyLouderDb = 3.0;

using EarSignals = std::array<std::vector<float>, ear::count>;

// What an impulse on a loudspeaker at this direction must give on the two ears, from the moment
// it enters: silence for the latency, then the grid's responses summed at the weights the panner
// gives for the direction. The table counts azimuth clockwise, the grid counter-clockwise.
EarSignals expectedOutput (const ExpectedChannel& channel, const float* table, float gain)
{
    VirtualSpeakerPanner panner;
    panner.setDirection (-(float) channel.azimuth, (float) channel.elevation);
    const auto& weights = panner.getTargetWeights();

    EarSignals expected;
    for (int e = 0; e < ear::count; ++e)
    {
        auto& signal = expected[(size_t) e];
        signal.assign ((size_t) impulseSpacing, 0.0f);
        for (int g = 0; g < grid::numDirections; ++g)
            for (int tap = 0; tap < builtin::tapsPerRow; ++tap)
                signal[(size_t) (orvalune::engineLatency + tap)]
                    += gain * weights[(size_t) g] * table[builtin::rowOffset (e, g) + tap];
    }
    return expected;
}

double energy (const float* samples, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (double) samples[i] * samples[i];
    return sum;
}

enum class Side
{
    left,
    right,
    centre
};

// Where a listener hears a loudspeaker, by its clockwise azimuth alone (-180..180): within
// 10 degrees of straight ahead or behind counts as the centre.
Side sideOf (int azimuth)
{
    if (azimuth <= -10 && azimuth >= -170)
        return Side::left;
    if (azimuth >= 10 && azimuth <= 170)
        return Side::right;
    return Side::centre;
}

std::string parameterName (const testing::TestParamInfo<ExpectedLayout>& info)
{
    std::string format = info.param.name;
    format = format.substr (0, format.find (" - "));
    for (auto& c : format)
        if (! std::isalnum ((unsigned char) c))
            c = '_';
    return "Configuration" + std::to_string (info.param.id) + "_" + format;
}

class SpeakerDirection : public testing::TestWithParam<ExpectedLayout>
{
};

// An impulse on each channel alone, one after the other, rendered with the built-in responses.
TEST_P (SpeakerDirection, EveryChannelIsRenderedAtItsTableDirection)
{
    const ExpectedLayout& layout = GetParam();
    const auto channels = parseDirections (layout.directions);
    ASSERT_EQ ((int) channels.size(), layout.numChannels);

    auto processor = makeProcessor (orvalune::maxInputChannels);
    ASSERT_NE (processor, nullptr);
    processor->setInputConfiguration (layout.id);
    const auto settings = processor->getSettings();
    ASSERT_EQ (settings.inputConfigID, layout.id);
    ASSERT_EQ (settings.hrirSource, HrirSource::builtin);

    juce::AudioBuffer<float> input (orvalune::maxInputChannels,
                                    settleSamples + impulseSpacing * layout.numChannels);
    input.clear();
    for (int c = 0; c < layout.numChannels; ++c)
        input.setSample (c, settleSamples + c * impulseSpacing, 1.0f);
    const auto output = processInBlocks (*processor, input, blockSize);

    const float* table = builtin::tableFor (settings.sampleRate, settings.builtinVariant);
    ASSERT_NE (table, nullptr);
    const float gain = GainParameter::linearGainFor (GainParameter::defaultValue);

    for (int c = 0; c < layout.numChannels; ++c)
    {
        const ExpectedChannel& channel = channels[(size_t) c];
        SCOPED_TRACE ("channel " + std::to_string (c) + " " + channel.label + " at " + std::to_string (channel.azimuth)
                      + "/" + std::to_string (channel.elevation));
        const int start = settleSamples + c * impulseSpacing;
        const EarSignals expected = expectedOutput (channel, table, gain);

        std::array<double, ear::count> earEnergy {};
        for (int e = 0; e < ear::count; ++e)
        {
            const float* rendered = output.getReadPointer (e, start);
            float worst = 0.0f;
            for (int i = 0; i < impulseSpacing; ++i)
                worst = std::max (worst, std::abs (rendered[i] - expected[(size_t) e][(size_t) i]));
            EXPECT_LT (worst, 1.0e-5f) << (e == ear::left ? "left" : "right") << " ear";
            earEnergy[(size_t) e] = energy (rendered, impulseSpacing);
        }

        // Independent of the panner: the nearer ear hears the loudspeaker louder. The built-in
        // responses differ by 7 dB or more between the ears for every side direction of the
        // table and by under 2 dB straight ahead, behind and above.
        const double leftOverRight = 10.0 * std::log10 (earEnergy[ear::left] / earEnergy[ear::right]);
        switch (sideOf (channel.azimuth))
        {
            case Side::left: EXPECT_GT (leftOverRight, clearlyLouderDb); break;
            case Side::right: EXPECT_LT (leftOverRight, -clearlyLouderDb); break;
            case Side::centre: EXPECT_LT (std::abs (leftOverRight), clearlyLouderDb); break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryConfiguration, SpeakerDirection, testing::ValuesIn (expectedLayouts()), parameterName);
} // namespace
