#include "dsp/HeadOrientation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvalune
{
namespace
{
using Matrix = std::array<std::array<double, 3>, 3>;

constexpr double degreesPerRadian = 180.0 / 3.14159265358979323846;

double radians (float degrees) noexcept
{
    return (double) degrees / degreesPerRadian;
}

// The head's axes in the room, as columns: Rz(yaw) Ry(-pitch) Rx(roll). Pitch turns against
// the right-hand sense about the left-pointing y axis, so that a positive pitch lifts the nose.
Matrix toMatrix (const HeadOrientation& o) noexcept
{
    const double cy = std::cos (radians (o.yaw)), sy = std::sin (radians (o.yaw));
    const double cp = std::cos (radians (o.pitch)), sp = std::sin (radians (o.pitch));
    const double cr = std::cos (radians (o.roll)), sr = std::sin (radians (o.roll));
    return { { { cy * cp, -sy * cr - cy * sp * sr, sy * sr - cy * sp * cr },
               { sy * cp, cy * cr - sy * sp * sr, -cy * sr - sy * sp * cr },
               { sp, cp * sr, cp * cr } } };
}

HeadOrientation fromMatrix (const Matrix& m) noexcept
{
    HeadOrientation o;
    o.yaw = (float) (std::atan2 (m[1][0], m[0][0]) * degreesPerRadian);
    o.pitch = (float) (std::asin (std::clamp (m[2][0], -1.0, 1.0)) * degreesPerRadian);
    o.roll = (float) (std::atan2 (m[2][1], m[2][2]) * degreesPerRadian);
    o.yaw = HeadOrientation::wrappedAngle (o.yaw).value_or (0.0f);
    o.roll = HeadOrientation::wrappedAngle (o.roll).value_or (0.0f);
    return o;
}
} // namespace

std::optional<float> HeadOrientation::wrappedAngle (float degrees) noexcept
{
    if (! std::isfinite (degrees))
        return std::nullopt;
    double wrapped = std::fmod ((double) degrees + 180.0, 360.0);
    if (wrapped < 0.0)
        wrapped += 360.0;
    const auto result = (float) (wrapped - 180.0);
    // Just below +180 can round up to it in single precision.
    return result >= 180.0f ? -180.0f : result;
}

std::optional<float> HeadOrientation::clampedPitch (float degrees) noexcept
{
    if (std::isnan (degrees))
        return std::nullopt;
    return std::clamp (degrees, -90.0f, 90.0f);
}

std::optional<HeadOrientation> HeadOrientation::fromQuaternion (float w, float x, float y, float z) noexcept
{
    const double norm = std::sqrt ((double) w * w + (double) x * x + (double) y * y + (double) z * z);
    if (! std::isfinite (norm) || norm < 1.0e-9)
        return std::nullopt;
    const double qw = w / norm, qx = x / norm, qy = y / norm, qz = z / norm;

    Matrix m;
    m[0] = { 1.0 - 2.0 * (qy * qy + qz * qz), 2.0 * (qx * qy - qw * qz), 2.0 * (qx * qz + qw * qy) };
    m[1] = { 2.0 * (qx * qy + qw * qz), 1.0 - 2.0 * (qx * qx + qz * qz), 2.0 * (qy * qz - qw * qx) };
    m[2] = { 2.0 * (qx * qz - qw * qy), 2.0 * (qy * qz + qw * qx), 1.0 - 2.0 * (qx * qx + qy * qy) };
    return fromMatrix (m);
}

HeadOrientation HeadOrientation::relativeTo (const HeadOrientation& reference) const noexcept
{
    if (reference.isStraightAhead())
        return *this;
    // Recentred and not moved since: exactly straight ahead, as if never turned.
    if (*this == reference)
        return {};

    const Matrix head = toMatrix (*this), ref = toMatrix (reference);
    Matrix relative {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                relative[(size_t) i][(size_t) j] += ref[(size_t) k][(size_t) i] * head[(size_t) k][(size_t) j];
    return fromMatrix (relative);
}

HeadOrientation::Direction HeadOrientation::heardDirection (Direction speaker) const noexcept
{
    // The turn about the vertical is a plain difference of azimuths, which keeps whole degrees
    // whole; only pitch and roll need the vector.
    Direction heard { speaker.azimuth - yaw, speaker.elevation };
    if (pitch == 0.0f && roll == 0.0f)
        return heard;

    const double azimuth = radians (heard.azimuth), elevation = radians (heard.elevation);
    const double x0 = std::cos (elevation) * std::cos (azimuth);
    const double y0 = std::cos (elevation) * std::sin (azimuth);
    const double z0 = std::sin (elevation);

    // Undo the pitch (about y), then the roll (about x).
    const double cp = std::cos (radians (pitch)), sp = std::sin (radians (pitch));
    const double x1 = cp * x0 + sp * z0;
    const double z1 = -sp * x0 + cp * z0;
    const double cr = std::cos (radians (roll)), sr = std::sin (radians (roll));
    const double y2 = cr * y0 + sr * z1;
    const double z2 = -sr * y0 + cr * z1;

    heard.azimuth = (float) (std::atan2 (y2, x1) * degreesPerRadian);
    heard.elevation = (float) (std::asin (std::clamp (z2, -1.0, 1.0)) * degreesPerRadian);
    return heard;
}
} // namespace orvalune
