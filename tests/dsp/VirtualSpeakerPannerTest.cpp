#include "dsp/BinauralConvolver.h"
#include "dsp/VirtualSpeakerPanner.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <ostream>
#include <vector>

namespace orvalune
{
namespace
{
constexpr int numDirections = grid::numDirections;
constexpr float unwritten = 7.0f;

// 74 bus buffers pre-filled with a value no render writes, so that untouched samples show.
class Buses
{
public:
    explicit Buses (int length)
        : storage ((size_t) numDirections, std::vector<float> ((size_t) length, unwritten))
    {
        for (int g = 0; g < numDirections; ++g)
            pointers[(size_t) g] = storage[(size_t) g].data();
    }

    float* const* data() noexcept { return pointers.data(); }
    const std::vector<float>& operator[] (int g) const { return storage[(size_t) g]; }

private:
    std::vector<std::vector<float>> storage;
    std::array<float*, numDirections> pointers {};
};

// One block of a panner alone on the grid: it writes every bus it reaches.
void panAlone (VirtualSpeakerPanner& panner, const float* input, Buses& buses, int count)
{
    VirtualSpeakerPanner::FedDirections fed {};
    panner.render (input, buses.data(), fed, count);
}

// Renders blocks until every weight has reached its target.
void settle (VirtualSpeakerPanner& panner, int blockSize = 512)
{
    const std::vector<float> input ((size_t) blockSize, 1.0f);
    Buses buses (blockSize);
    for (int block = 0; block < 20; ++block)
        panAlone (panner, input.data(), buses, blockSize);
    ASSERT_EQ (panner.getCurrentWeights(), panner.getTargetWeights());
}

//==============================================================================
struct TargetCase
{
    float azimuth;
    float elevation;
    float gain;
    std::map<int, float> expected; // every direction not listed must be exactly zero
};

std::ostream& operator<< (std::ostream& out, const TargetCase& c)
{
    return out << "azimuth " << c.azimuth << ", elevation " << c.elevation << ", gain " << c.gain;
}

class PannerTargets : public ::testing::TestWithParam<TargetCase>
{
};

TEST_P (PannerTargets, PutsTheBilinearWeightsOnTheSurroundingDirections)
{
    const TargetCase& c = GetParam();
    VirtualSpeakerPanner panner;
    panner.setGain (c.gain);
    panner.setDirection (c.azimuth, c.elevation);

    const auto& target = panner.getTargetWeights();
    for (int g = 0; g < numDirections; ++g)
    {
        SCOPED_TRACE ("direction " + std::to_string (g));
        const auto found = c.expected.find (g);
        if (found == c.expected.end())
            EXPECT_EQ (target[(size_t) g], 0.0f);
        else
            EXPECT_NEAR (target[(size_t) g], found->second, 1.0e-4f);
    }

    EXPECT_NEAR (std::accumulate (target.begin(), target.end(), 0.0f), c.gain, 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (
    Directions,
    PannerTargets,
    ::testing::Values (
        TargetCase { 0.0f, 0.0f, 1.0f, { { 25, 1.0f } } },
        TargetCase { 30.0f, 0.0f, 1.0f, { { 27, 1.0f } } },
        TargetCase { 350.0f, 0.0f, 1.0f, { { 48, 0.6667f }, { 25, 0.3333f } } },
        TargetCase { 0.0f, 30.0f, 1.0f, { { 25, 0.3333f }, { 49, 0.6667f } } },
        TargetCase { 100.0f, -60.0f, 1.0f, { { 0, 0.3333f }, { 7, 0.2222f }, { 8, 0.4444f } } },
        TargetCase { 45.0f, 80.0f, 1.0f, { { 52, 0.2222f }, { 73, 0.7778f } } },
        TargetCase { 355.0f, 60.0f, 1.0f, { { 72, 0.2222f }, { 49, 0.4444f }, { 73, 0.3333f } } },
        TargetCase { 200.0f, 45.0f, 1.0f, { { 62, 0.6667f }, { 63, 0.3333f } } },
        TargetCase { 100.0f, -20.0f, 1.0f, { { 7, 0.1481f }, { 8, 0.2963f }, { 31, 0.1852f }, { 32, 0.3704f } } },
        TargetCase { 345.0f, -45.0f, 1.0f, { { 24, 1.0f } } },
        TargetCase { 0.0f, -90.0f, 1.0f, { { 0, 1.0f } } },
        TargetCase { 123.0f, -90.0f, 1.0f, { { 0, 1.0f } } },
        TargetCase { 359.0f, 90.0f, 1.0f, { { 73, 1.0f } } },
        TargetCase { 77.0f, 90.0f, 0.5f, { { 73, 0.5f } } },
        TargetCase { 350.0f, 0.0f, 0.5f, { { 48, 0.3333f }, { 25, 0.1667f } } },
        TargetCase { 30.0f, 0.0f, 0.0f, {} },
        // Between whole degrees: a turning head pans its speakers continuously.
        TargetCase { 7.5f, 0.0f, 1.0f, { { 25, 0.5f }, { 26, 0.5f } } },
        TargetCase { 352.5f, 22.5f, 1.0f, { { 48, 0.25f }, { 25, 0.25f }, { 72, 0.25f }, { 49, 0.25f } } },
        TargetCase { 359.99f, 0.0f, 1.0f, { { 48, 0.0007f }, { 25, 0.9993f } } }));

//==============================================================================
struct DirectionCase
{
    float azimuthIn;
    float elevationIn;
    float azimuth;
    float elevation;
};

std::ostream& operator<< (std::ostream& out, const DirectionCase& c)
{
    return out << "setDirection (" << c.azimuthIn << ", " << c.elevationIn << ")";
}

class PannerSetDirection : public ::testing::TestWithParam<DirectionCase>
{
};

TEST_P (PannerSetDirection, WrapsAzimuthAndClampsElevationKeepingFractions)
{
    const DirectionCase& c = GetParam();
    VirtualSpeakerPanner panner;
    panner.setDirection (c.azimuthIn, c.elevationIn);
    EXPECT_NEAR (panner.getAzimuth(), c.azimuth, 1.0e-4f);
    EXPECT_FLOAT_EQ (panner.getElevation(), c.elevation);
}

INSTANTIATE_TEST_SUITE_P (
    Angles,
    PannerSetDirection,
    ::testing::Values (DirectionCase { -30.0f, 0.0f, 330, 0 },
                       DirectionCase { 725.0f, 100.0f, 5, 90 },
                       DirectionCase { 359.9f, -95.5f, 359.9f, -90 },
                       DirectionCase { -720.0f, 45.7f, 0, 45.7f },
                       DirectionCase { -0.5f, -44.9f, 359.5f, -44.9f },
                       DirectionCase { 360.0f, 0.0f, 0, 0 },
                       DirectionCase { -1.0e-6f, 0.0f, 0, 0 }));

//==============================================================================
TEST (VirtualSpeakerPanner, StartsAimedAtTheFrontWithUnityGain)
{
    VirtualSpeakerPanner panner;
    EXPECT_EQ (panner.getAzimuth(), 0);
    EXPECT_EQ (panner.getElevation(), 0);
    EXPECT_EQ (panner.getGain(), 1.0f);
    EXPECT_EQ (panner.getTargetWeights()[25], 1.0f);
    for (float weight : panner.getCurrentWeights())
        EXPECT_EQ (weight, 0.0f);
}

TEST (VirtualSpeakerPanner, GlidesOnePoleTowardsTheTargetAndSnapsOnceSettled)
{
    constexpr int blockSize = 1000;
    VirtualSpeakerPanner panner;
    const std::vector<float> input ((size_t) blockSize, 0.5f);

    // Reference glide of the front direction from 0 to 1, block by block, by the one-pole
    // recursion in double precision; the panner's closed form rounds in the last bits only.
    double expectedWeight = 0.0;
    int settledBlock = -1;
    for (int block = 0; block < 5; ++block)
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        const bool gliding = std::abs (expectedWeight - 1.0) > 0.00001;

        Buses buses (blockSize);
        panAlone (panner, input.data(), buses, blockSize);

        for (int n = 0; n < blockSize; ++n)
        {
            if (gliding)
                expectedWeight = 0.005 * 1.0 + 0.995 * expectedWeight;
            const double expectedSample = (gliding ? expectedWeight : 1.0) * 0.5;
            ASSERT_NEAR (buses[25][(size_t) n], expectedSample, 1.0e-7) << "sample " << n;
        }

        if (! gliding)
        {
            settledBlock = settledBlock < 0 ? block : settledBlock;
            EXPECT_EQ (panner.getCurrentWeights()[25], 1.0f);
        }
        else
        {
            EXPECT_NEAR (panner.getCurrentWeights()[25], expectedWeight, 1.0e-7);
            EXPECT_LT (panner.getCurrentWeights()[25], 1.0f);
        }
    }

    // 0.995^n drops below 1e-5 after about 2300 samples: the fourth 1000-sample block snaps.
    EXPECT_EQ (settledBlock, 3);
}

TEST (VirtualSpeakerPanner, RenderFirstWritesEveryBusAndRenderAddAccumulates)
{
    constexpr int blockSize = 64;
    VirtualSpeakerPanner first;
    VirtualSpeakerPanner second;
    first.setDirection (350.0f, 0.0f);  // directions 48 and 25
    second.setDirection (0.0f, 30.0f);  // directions 25 and 49
    settle (first);
    settle (second);

    std::vector<float> inputA ((size_t) blockSize);
    std::vector<float> inputB ((size_t) blockSize);
    for (int n = 0; n < blockSize; ++n)
    {
        inputA[(size_t) n] = std::sin (0.3f * (float) n);
        inputB[(size_t) n] = std::cos (0.17f * (float) n);
    }

    Buses buses (blockSize);
    VirtualSpeakerPanner::FedDirections fed {};
    first.render (inputA.data(), buses.data(), fed, blockSize);
    second.render (inputB.data(), buses.data(), fed, blockSize);

    // The first panner to reach a direction writes its bus, the second adds to it; no panner
    // touches the buses of the directions neither reaches, nor marks them fed.
    const auto& a = first.getTargetWeights();
    const auto& b = second.getTargetWeights();
    for (int g = 0; g < numDirections; ++g)
    {
        const bool reached = a[(size_t) g] != 0.0f || b[(size_t) g] != 0.0f;
        ASSERT_EQ (fed[(size_t) g], reached) << "direction " << g;
        for (int n = 0; n < blockSize; ++n)
            ASSERT_FLOAT_EQ (buses[g][(size_t) n],
                             reached ? a[(size_t) g] * inputA[(size_t) n] + b[(size_t) g] * inputB[(size_t) n] : unwritten)
                << "direction " << g << " sample " << n;
    }
}

TEST (VirtualSpeakerPanner, MarksEveryDirectionWithWeightOrGlide)
{
    constexpr int blockSize = 128;
    const std::vector<float> input ((size_t) blockSize, 1.0f);
    Buses buses (blockSize);

    auto markedAfterOneBlock = [&] (VirtualSpeakerPanner& panner)
    {
        BinauralConvolver engine;
        panner.setEngine (&engine);
        panAlone (panner, input.data(), buses, blockSize);
        panner.setEngine (nullptr);

        std::vector<int> marked;
        for (int g = 0; g < numDirections; ++g)
            if (engine.isDirectionActive (g))
                marked.push_back (g);
        return marked;
    };

    VirtualSpeakerPanner panner;
    panner.setDirection (350.0f, 0.0f);
    settle (panner);
    EXPECT_EQ (markedAfterOneBlock (panner), (std::vector<int> { 25, 48 }));

    panner.setDirection (30.0f, 0.0f); // 25 and 48 glide down, 27 glides up
    EXPECT_EQ (markedAfterOneBlock (panner), (std::vector<int> { 25, 27, 48 }));
}

TEST (VirtualSpeakerPanner, ZeroGainGlidesOutThenStopsMarkingSoTheEngineSwitchesOff)
{
    constexpr int blockSize = 256;
    constexpr int front = 25;
    BinauralConvolver engine;
    VirtualSpeakerPanner panner;
    panner.setEngine (&engine);

    const std::vector<float> input ((size_t) blockSize, 1.0f);
    Buses buses (blockSize);
    std::vector<float> left ((size_t) blockSize);
    std::vector<float> right ((size_t) blockSize);
    float* outputs[] = { left.data(), right.data() };

    VirtualSpeakerPanner::FedDirections fed {};
    auto runBlock = [&]
    {
        fed = {};
        panner.render (input.data(), buses.data(), fed, blockSize);
        engine.process (buses.data(), outputs, blockSize);
    };

    for (int block = 0; block < 12; ++block)
        runBlock();
    ASSERT_EQ (panner.getCurrentWeights()[front], 1.0f);
    ASSERT_TRUE (engine.isDirectionActive (front));

    panner.setGain (0.0f);

    // Blocks that start away from the target glide and mark; the first settled block snaps to
    // zero and no longer feeds the bus or marks it. The engine keeps the direction for what its
    // last marked block left to do (the rest of that partition and one step per further
    // partition) and leaves it out of the first block after that.
    int lastMarkedBlock = -1;
    int switchOffBlock = -1;
    for (int block = 0; block < 40 && switchOffBlock < 0; ++block)
    {
        if (std::abs (panner.getCurrentWeights()[front]) > 0.00001f)
            lastMarkedBlock = block;

        runBlock();

        if (block > lastMarkedBlock)
        {
            EXPECT_EQ (panner.getCurrentWeights()[front], 0.0f);
            EXPECT_FALSE (fed[front]);
        }
        if (! engine.isDirectionActive (front))
            switchOffBlock = block;
    }

    ASSERT_GT (lastMarkedBlock, 0);
    const int end = (lastMarkedBlock + 1) * blockSize;
    const int tail = (end % partition::length == 0 ? 0 : partition::length - end % partition::length)
                     + (engine.getActivePartitionCount() - 1) * partition::length;
    EXPECT_EQ (switchOffBlock, lastMarkedBlock + (tail + blockSize - 1) / blockSize + 1);
}
} // namespace
} // namespace orvalune
