#pragma once

// The fixed grid of 74 virtual speakers every input channel is panned onto.
// Index 0 is the bottom pole, 1..24 the ring at -45 degrees, 25..48 the horizontal ring,
// 49..72 the ring at +45 degrees and 73 the top pole; inside a ring, azimuth 15 * i is base + i.
// Azimuth counts counter-clockwise from the front (90 = left); elevation is positive upwards.

namespace orvalune
{
namespace grid
{
constexpr int numDirections = 74;
constexpr int directionsPerRing = 24;
constexpr int ringStepDegrees = 15;
constexpr int ringBase[5] = { 0, 1, 25, 49, 73 };

constexpr int bottomPole = 0;
constexpr int topPole = 73;

constexpr int elevationOf (int direction) noexcept
{
    return direction == bottomPole ? -90
         : direction < ringBase[2] ? -45
         : direction < ringBase[3] ? 0
         : direction < topPole     ? 45
                                   : 90;
}

constexpr int azimuthOf (int direction) noexcept
{
    if (direction == bottomPole || direction == topPole)
        return 0;
    return ((direction - 1) % directionsPerRing) * ringStepDegrees;
}

// Layout tables count azimuth clockwise (a speaker on the right at +30); the grid counts it
// counter-clockwise. Every azimuth from a layout passes through here on its way to a panner.
constexpr float azimuthFromClockwise (float clockwiseDegrees) noexcept
{
    return -clockwiseDegrees;
}
} // namespace grid

namespace ear
{
constexpr int left = 0;
constexpr int right = 1;
constexpr int count = 2;
} // namespace ear
} // namespace orvalune
