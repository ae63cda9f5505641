#include "dsp/HeadOrientation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace orvalune;

namespace
{
HeadOrientation ypr (float yaw, float pitch, float roll)
{
    HeadOrientation o;
    o.yaw = yaw;
    o.pitch = pitch;
    o.roll = roll;
    return o;
}

void expectNear (const HeadOrientation& o, float yaw, float pitch, float roll)
{
    EXPECT_NEAR (o.yaw, yaw, 1.0e-3f);
    EXPECT_NEAR (o.pitch, pitch, 1.0e-3f);
    EXPECT_NEAR (o.roll, roll, 1.0e-3f);
}

TEST (HeadOrientation, WrapsYawAndRollAndClampsPitch)
{
    EXPECT_EQ (HeadOrientation::wrappedAngle (190.0f), -170.0f);
    EXPECT_EQ (HeadOrientation::wrappedAngle (-180.0f), -180.0f);
    EXPECT_EQ (HeadOrientation::wrappedAngle (180.0f), -180.0f);
    EXPECT_EQ (HeadOrientation::wrappedAngle (-540.0f), -180.0f);
    EXPECT_NEAR (*HeadOrientation::wrappedAngle (3.0e9f), std::remainder (3.0e9, 360.0), 1.0e-3);
    EXPECT_FALSE (HeadOrientation::wrappedAngle (std::numeric_limits<float>::infinity()));
    EXPECT_FALSE (HeadOrientation::wrappedAngle (std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ (HeadOrientation::clampedPitch (120.0f), 90.0f);
    EXPECT_EQ (HeadOrientation::clampedPitch (-std::numeric_limits<float>::infinity()), -90.0f);
    EXPECT_FALSE (HeadOrientation::clampedPitch (std::numeric_limits<float>::quiet_NaN()));
}

// Each quaternion is the head's rotation written out by hand for the angles: about z (up) for
// yaw, about -y for a nose-up pitch, about x (forward) for roll, composed in that order.
TEST (HeadOrientation, ReadsQuaternionsInTheSameFrame)
{
    const float h = std::sqrt (0.5f);
    expectNear (*HeadOrientation::fromQuaternion (1, 0, 0, 0), 0, 0, 0);
    expectNear (*HeadOrientation::fromQuaternion (h, 0, 0, h), 90, 0, 0);
    expectNear (*HeadOrientation::fromQuaternion (h, 0, 0, -h), -90, 0, 0);
    expectNear (*HeadOrientation::fromQuaternion (std::cos (0.25f), 0, -std::sin (0.25f), 0), 0, 28.6479f, 0);
    expectNear (*HeadOrientation::fromQuaternion (std::cos (-0.3f), std::sin (-0.3f), 0, 0), 0, 0, -34.3775f);
    // Unnormalised: twice the quarter turn to the left.
    expectNear (*HeadOrientation::fromQuaternion (2 * h, 0, 0, 2 * h), 90, 0, 0);
    EXPECT_FALSE (HeadOrientation::fromQuaternion (0, 0, 0, 0));
    EXPECT_FALSE (HeadOrientation::fromQuaternion (std::numeric_limits<float>::quiet_NaN(), 0, 0, 1));
}

TEST (HeadOrientation, RelativeToAReferenceMakesItStraightAhead)
{
    const auto reference = ypr (40, 15, -20);
    expectNear (reference.relativeTo (reference), 0, 0, 0);
    expectNear (ypr (70, 0, 0).relativeTo (ypr (40, 0, 0)), 30, 0, 0);
    expectNear (ypr (-170, 0, 0).relativeTo (ypr (170, 0, 0)), 20, 0, 0);
    // Straight ahead as reference leaves any orientation exactly as it is.
    const auto turned = ypr (12.5f, -7.25f, 3.0f);
    EXPECT_EQ (turned.relativeTo ({}), turned);
}

using Quaternion = std::array<double, 4>; // w x y z

Quaternion product (const Quaternion& a, const Quaternion& b)
{
    return { a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3], a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
             a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1], a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0] };
}

Quaternion turn (double x, double y, double z, double degrees)
{
    const double half = degrees * 3.14159265358979323846 / 360.0;
    return { std::cos (half), x * std::sin (half), y * std::sin (half), z * std::sin (half) };
}

// Composed as the quaternions above: yaw about z, then pitch about -y, then roll about x.
Quaternion quaternionOf (double yaw, double pitch, double roll)
{
    return product (product (turn (0, 0, 1, yaw), turn (0, -1, 0, pitch)), turn (1, 0, 0, roll));
}

// A head recentred while tilted that then turns further about its own axes is heard turned by
// that further turn alone: the reference is undone before the turn, not after it.
TEST (HeadOrientation, RelativeToATiltedReferenceLeavesTheTurnMadeSince)
{
    const auto q = product (quaternionOf (40, 15, -20), quaternionOf (30, 10, 5));
    const auto head = *HeadOrientation::fromQuaternion ((float) q[0], (float) q[1], (float) q[2], (float) q[3]);
    expectNear (head.relativeTo (ypr (40, 15, -20)), 30, 10, 5);
}

TEST (HeadOrientation, YawAloneKeepsWholeDegreesExact)
{
    const auto heard = ypr (30, 0, 0).heardDirection ({ 0.0f, 0.0f });
    EXPECT_EQ (heard.azimuth, -30.0f);
    EXPECT_EQ (heard.elevation, 0.0f);
    const auto above = ypr (0, 0, 0).heardDirection ({ 135.0f, 45.0f });
    EXPECT_EQ (above.azimuth, 135.0f);
    EXPECT_EQ (above.elevation, 45.0f);
}
} // namespace
