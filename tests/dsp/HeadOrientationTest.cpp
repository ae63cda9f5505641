#include "dsp/HeadOrientation.h"

#include <gtest/gtest.h>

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
