#include "dsp/VirtualSpeakerPanner.h"

#include "dsp/BinauralConvolver.h"
#include "dsp/Glide.h"

#include <algorithm>
#include <cmath>

namespace orvalune
{
namespace
{
constexpr int bandDegrees = 45;
constexpr int numBands = 4; // pole to -45, -45 to 0, 0 to +45, +45 to pole
constexpr float settleThreshold = 0.00001f;

template <bool accumulate>
void store (float& destination, float value) noexcept
{
    if constexpr (accumulate)
        destination += value;
    else
        destination = value;
}

// The settled path: a plain scaled copy or multiply-add, which the compiler vectorises.
template <bool accumulate>
void applyWeight (float* __restrict bus, const float* __restrict input, float weight, int count) noexcept
{
    for (int n = 0; n < count; ++n)
        store<accumulate> (bus[n], weight * input[n]);
}

// A gliding weight, sample n of the block at goal + gap * 0.995^(n + 1).
template <bool accumulate>
void applyGlide (float* __restrict bus, const float* __restrict input, float goal, float gap, int count) noexcept
{
    const float* const __restrict remaining = glideRemaining.data() + 1;
    for (int n = 0; n < count; ++n)
        store<accumulate> (bus[n], (goal + gap * remaining[n]) * input[n]);
}
} // namespace

VirtualSpeakerPanner::VirtualSpeakerPanner()
{
    updateTargetGains();
}

void VirtualSpeakerPanner::setDirection (float azimuthDegrees, float elevationDegrees) noexcept
{
    float wrapped = std::isfinite (azimuthDegrees) ? std::fmod (azimuthDegrees, 360.0f) : 0.0f;
    if (wrapped < 0.0f)
        wrapped += 360.0f;
    // A tiny negative azimuth wraps to exactly 360.0f in single precision.
    azimuth = wrapped >= 360.0f ? 0.0f : wrapped;
    elevation = std::isnan (elevationDegrees) ? 0.0f : std::clamp (elevationDegrees, -90.0f, 90.0f);
    updateTargetGains();
}

void VirtualSpeakerPanner::setGain (float newGain) noexcept
{
    gain = newGain;
    updateTargetGains();
}

void VirtualSpeakerPanner::updateTargetGains() noexcept
{
    target.fill (0.0f);

    // For whole degrees these are the integer divisions they replace, to the last bit.
    const int i = std::min ((int) (azimuth / (float) grid::ringStepDegrees), grid::directionsPerRing - 1);
    const float f = azimuth / (float) grid::ringStepDegrees - (float) i;
    const int iNext = i == grid::directionsPerRing - 1 ? 0 : i + 1;

    // Each boundary of a band is either a pole, which takes its whole share whatever the
    // azimuth, or a ring, which splits its share between the two directions around the azimuth.
    auto addShare = [&] (int boundary, float share)
    {
        const int base = grid::ringBase[boundary];
        if (base == grid::bottomPole || base == grid::topPole)
        {
            target[(size_t) base] += share;
            return;
        }
        target[(size_t) (base + i)] += share * (1.0f - f);
        target[(size_t) (base + iNext)] += share * f;
    };

    // A direction on a ring or a pole is the start of its band (fraction 0); +90 is the end of
    // the last band. Zero shares leave the targets untouched.
    const int band = std::min ((int) ((elevation + 90.0f) / (float) bandDegrees), numBands - 1);
    const float d = (elevation - (float) (bandDegrees * band - 90)) / (float) bandDegrees;
    addShare (band, 1.0f - d);
    addShare (band + 1, d);

    for (auto& weight : target)
        weight *= gain;
}

void VirtualSpeakerPanner::render (const float* input, float* const* buses, FedDirections& fed, int count) noexcept
{
    count = std::clamp (count, 0, maxBlockSize);

    for (int g = 0; g < grid::numDirections; ++g)
    {
        const float goal = target[(size_t) g];
        float& weight = current[(size_t) g];
        float* const bus = buses[g];
        bool& busFed = fed[(size_t) g];

        // The test is made once per block, so a glide that starts runs to the end of the block.
        if (std::abs (weight - goal) > settleThreshold)
        {
            const float gap = weight - goal;
            if (busFed)
                applyGlide<true> (bus, input, goal, gap, count);
            else
                applyGlide<false> (bus, input, goal, gap, count);
            weight = goal + gap * glideRemaining[(size_t) count];
        }
        else
        {
            weight = goal;
            if (goal == 0.0f)
                continue;

            if (busFed)
                applyWeight<true> (bus, input, goal, count);
            else
                applyWeight<false> (bus, input, goal, count);
        }

        busFed = true;
        if (engine != nullptr)
            engine->markDirectionActive (g);
    }
}
} // namespace orvalune
