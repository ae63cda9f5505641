#include "support/ExpectedLayouts.h"
#include "support/ProcessorHarness.h"

#include "dsp/Fft.h"
#include "dsp/VirtualSpeakerPanner.h"
#include "hrir/BuiltinHrirTables.h"
#include "processor/GainParameter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace orvalune;
using namespace orvalune::test;

namespace
{
constexpr int settleSamples = 4096;
constexpr int impulseSpacing = orvalune::engineLatency + builtin::tapsPerRow;
constexpr int blockSize = 512;
constexpr double pi = 3.14159265358979323846;

using Vector = std::array<double, 3>;

double dot (const Vector& a, const Vector& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Rodrigues' formula: v turned by `degrees` about the unit axis, right-handed.
Vector turned (const Vector& v, const Vector& axis, double degrees)
{
    const double a = degrees * pi / 180.0, c = std::cos (a), s = std::sin (a);
    const Vector cross { axis[1] * v[2] - axis[2] * v[1], axis[2] * v[0] - axis[0] * v[2], axis[0] * v[1] - axis[1] * v[0] };
    const double along = dot (axis, v) * (1.0 - c);
    return { v[0] * c + cross[0] * s + axis[0] * along, v[1] * c + cross[1] * s + axis[1] * along,
             v[2] * c + cross[2] * s + axis[2] * along };
}

// Where a listener whose head is at yaw, pitch, roll hears a speaker at a table direction
// (clockwise azimuth), in the grid's terms (counter-clockwise azimuth). Worked out from the
// definition of the angles: the head's forward, left and up axes are turned, one angle after
// the other, about the axes as they stand after the turns before; the speaker is then
// expressed in those axes.
HeadOrientation::Direction expectedHeard (float clockwiseAzimuth, float elevation, float yaw, float pitch, float roll)
{
    Vector forward { 1, 0, 0 }, left { 0, 1, 0 }, up { 0, 0, 1 };
    // Yaw turns towards the left: right-handed about up.
    forward = turned (forward, up, yaw);
    left = turned (left, up, yaw);
    // Pitch lifts the nose: right-handed about the left axis would lower it.
    forward = turned (forward, left, -pitch);
    up = turned (up, left, -pitch);
    // Roll towards the right shoulder lifts the left ear: right-handed about forward.
    left = turned (left, forward, roll);
    up = turned (up, forward, roll);

    const double az = -clockwiseAzimuth * pi / 180.0, el = elevation * pi / 180.0;
    const Vector speaker { std::cos (el) * std::cos (az), std::cos (el) * std::sin (az), std::sin (el) };
    return { (float) (std::atan2 (dot (speaker, left), dot (speaker, forward)) * 180.0 / pi),
             (float) (std::asin (std::clamp (dot (speaker, up), -1.0, 1.0)) * 180.0 / pi) };
}

// The render of an unrotated speaker at this grid direction: silence for the latency, then the
// grid's responses at the panner's weights for the direction.
std::array<std::vector<float>, ear::count> renderOfSpeakerAt (HeadOrientation::Direction direction, const float* table, float gain)
{
    VirtualSpeakerPanner panner;
    panner.setDirection (direction.azimuth, direction.elevation);
    const auto& weights = panner.getTargetWeights();

    std::array<std::vector<float>, ear::count> expected;
    for (int e = 0; e < ear::count; ++e)
    {
        auto& signal = expected[(size_t) e];
        signal.assign ((size_t) impulseSpacing, 0.0f);
        for (int g = 0; g < grid::numDirections; ++g)
            for (int tap = 0; tap < builtin::tapsPerRow; ++tap)
                signal[(size_t) (orvalune::engineLatency + tap)] += gain * weights[(size_t) g] * table[builtin::rowOffset (e, g) + tap];
    }
    return expected;
}

std::unique_ptr<OrvaluneAudioProcessor> processorFor (int configuration, const HeadOrientation& head)
{
    auto processor = makeProcessor (orvalune::maxInputChannels);
    processor->setInputConfiguration (configuration);
    processor->getHeadTracking().getTracker().setOrientation (head);
    return processor;
}

// An impulse on each channel in turn, after the glides have settled.
juce::AudioBuffer<float> impulsesThrough (OrvaluneAudioProcessor& processor, int numChannels)
{
    juce::AudioBuffer<float> input (orvalune::maxInputChannels, settleSamples + impulseSpacing * numChannels);
    input.clear();
    for (int c = 0; c < numChannels; ++c)
        input.setSample (c, settleSamples + c * impulseSpacing, 1.0f);
    return processInBlocks (processor, input, blockSize);
}

struct RotationCase
{
    float yaw, pitch, roll;
    int configuration;
};

void PrintTo (const RotationCase& c, std::ostream* os)
{
    *os << "yaw " << c.yaw << " pitch " << c.pitch << " roll " << c.roll << " on configuration " << c.configuration;
}

class HeadRotation : public testing::TestWithParam<RotationCase>
{
};

TEST_P (HeadRotation, EveryChannelIsRenderedWhereTheTurnedHeadHearsIt)
{
    const auto& c = GetParam();
    const auto& layout = SpeakerLayout::get (c.configuration);
    HeadOrientation head;
    head.yaw = c.yaw;
    head.pitch = c.pitch;
    head.roll = c.roll;
    auto processor = processorFor (c.configuration, head);
    const auto output = impulsesThrough (*processor, layout.numChannels);

    const auto settings = processor->getSettings();
    const float* table = builtin::tableFor (settings.sampleRate, settings.builtinVariant);
    const float gain = GainParameter::linearGainFor (GainParameter::defaultValue);

    for (int ch = 0; ch < layout.numChannels; ++ch)
    {
        const auto heard = expectedHeard (layout.azimuth[ch], layout.elevation[ch], c.yaw, c.pitch, c.roll);
        SCOPED_TRACE ("channel " + std::to_string (ch) + " heard at " + std::to_string (heard.azimuth) + "/"
                      + std::to_string (heard.elevation));
        const auto expected = renderOfSpeakerAt (heard, table, gain);
        for (int e = 0; e < ear::count; ++e)
        {
            const float* rendered = output.getReadPointer (e, settleSamples + ch * impulseSpacing);
            float worst = 0.0f;
            for (int i = 0; i < impulseSpacing; ++i)
                worst = std::max (worst, std::abs (rendered[i] - expected[(size_t) e][(size_t) i]));
            EXPECT_LT (worst, 2.0e-5f) << "ear " << e;
        }
    }
}

std::vector<RotationCase> rotationCases()
{
    const std::array<std::array<float, 3>, 12> orientations { { { 30, 0, 0 },
                                                               { -30, 0, 0 },
                                                               { 90, 0, 0 },
                                                               { -90, 0, 0 },
                                                               { 180, 0, 0 },
                                                               { 0, 20, 0 },
                                                               { 0, -20, 0 },
                                                               { 0, 45, 0 },
                                                               { 0, -45, 0 },
                                                               { 0, 0, 30 },
                                                               { 0, 0, -30 },
                                                               { 40, -25, 35 } } };
    // Stereo, 5.1 (LFE low and ahead), 7.1.4 (heights) and 22.2 (VoG, bottom layer, two LFEs).
    std::vector<RotationCase> cases;
    for (int configuration : { 1, 4, 21, 27 })
        for (const auto& o : orientations)
            cases.push_back ({ o[0], o[1], o[2], configuration });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Orientations, HeadRotation, testing::ValuesIn (rotationCases()));

// Turned 30 degrees to the left, the centre speaker is where the right one was: the very same
// samples, since a turn in yaw alone keeps whole degrees whole.
TEST (HeadRotation, CentreTurnedThirtyDegreesSoundsExactlyLikeRight)
{
    constexpr int configuration = 21; // 7.1.4: L R C ...
    constexpr int right = 1, centre = 2;
    HeadOrientation turned;
    turned.yaw = 30.0f;

    auto tracked = processorFor (configuration, turned);
    auto still = processorFor (configuration, {});
    juce::AudioBuffer<float> centreImpulse (orvalune::maxInputChannels, settleSamples + impulseSpacing);
    centreImpulse.clear();
    auto rightImpulse = centreImpulse;
    centreImpulse.setSample (centre, settleSamples, 1.0f);
    rightImpulse.setSample (right, settleSamples, 1.0f);

    const auto heardTurned = processInBlocks (*tracked, centreImpulse, blockSize);
    const auto heardStill = processInBlocks (*still, rightImpulse, blockSize);
    for (int e = 0; e < ear::count; ++e)
        for (int i = settleSamples; i < settleSamples + impulseSpacing; ++i)
            ASSERT_EQ (heardTurned.getSample (e, i), heardStill.getSample (e, i)) << "ear " << e << " sample " << i;
}

TEST (HeadRotation, StraightAheadRendersExactlyAsWithoutTracking)
{
    HeadOrientation turned;
    turned.yaw = 10.0f;
    auto processor = processorFor (21, turned);
    auto reference = processorFor (21, {});
    const auto input = noise (orvalune::maxInputChannels, 8192, 7);
    processInBlocks (*processor, input, blockSize);
    processor->getHeadTracking().getTracker().setOrientation ({});
    // Once the glide back has settled and the engine has let go of the directions it left,
    // the two agree to the bit.
    const auto settledInput = noise (orvalune::maxInputChannels, 12288, 8);
    processInBlocks (*reference, input, blockSize);
    const auto a = processInBlocks (*processor, settledInput, blockSize);
    const auto b = processInBlocks (*reference, settledInput, blockSize);
    EXPECT_EQ (maxDifference (a, b, ear::count, 8192), 0.0f);
}

// A gain that stepped at every block would spray a sine's energy far up the spectrum.
TEST (HeadRotation, AFullTurnInTwoSecondsMakesNoZipperNoise)
{
    constexpr double sampleRate = 48000.0;
    constexpr int length = 2 * 48000;
    auto processor = processorFor (0, {}); // Mono: the sine is one speaker straight ahead
    juce::AudioBuffer<float> buffer (orvalune::maxInputChannels, length);
    buffer.clear();
    for (int i = 0; i < length; ++i)
        buffer.setSample (0, i, 0.5f * (float) std::sin (2.0 * pi * 1000.0 * i / sampleRate));

    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        HeadOrientation head;
        head.yaw = (float) (-180.0 + 360.0 * start / length);
        processor->getHeadTracking().getTracker().setOrientation (head);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        std::min (blockSize, length - start));
        processor->processBlock (block, midi);
    }

    // Hann-windowed frames over the turn, after the engine's first output.
    constexpr int frame = 4096;
    auto fft = Fft::create (frame);
    std::vector<float> windowed ((size_t) frame), re ((size_t) fft->getNumBins()), im ((size_t) fft->getNumBins());
    const int firstHighBin = (int) std::ceil (4000.0 * frame / sampleRate);
    double total = 0.0, high = 0.0;
    for (int e = 0; e < ear::count; ++e)
        for (int start = 4096; start + frame <= length; start += frame / 2)
        {
            for (int i = 0; i < frame; ++i)
                windowed[(size_t) i] = buffer.getSample (e, start + i) * (float) (0.5 - 0.5 * std::cos (2.0 * pi * i / frame));
            fft->forward (windowed.data(), { re.data(), im.data() });
            for (int b = 0; b < fft->getNumBins(); ++b)
            {
                const double power = (double) re[(size_t) b] * re[(size_t) b] + (double) im[(size_t) b] * im[(size_t) b];
                total += power;
                if (b >= firstHighBin)
                    high += power;
            }
        }
    EXPECT_LT (10.0 * std::log10 (high / total), -60.0);
}
} // namespace
