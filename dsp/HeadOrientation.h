#pragma once

#include <optional>

namespace orvalune
{
// Where the listener's head points: yaw, then pitch, then roll, in degrees (intrinsic
// Z-Y'-X'' in a frame with x forward, y left and z up). Yaw +30 is a turn to the left, pitch
// +20 lifts the nose, roll +20 tilts the head towards the right shoulder.
//
// The virtual speakers stay put in the room, so every speaker is heard turned by the inverse of
// the head's orientation. The speakers' filters never change: only the direction each channel
// is panned to does.
struct HeadOrientation
{
    // A direction in the grid's terms: azimuth counter-clockwise from the nose (90 = left),
    // elevation positive upwards, both in degrees.
    struct Direction
    {
        float azimuth = 0.0f;
        float elevation = 0.0f;
    };

    float yaw = 0.0f;   // -180..180
    float pitch = 0.0f; // -90..90
    float roll = 0.0f;  // -180..180

    bool isStraightAhead() const noexcept { return yaw == 0.0f && pitch == 0.0f && roll == 0.0f; }
    bool operator== (const HeadOrientation& other) const noexcept
    {
        return yaw == other.yaw && pitch == other.pitch && roll == other.roll;
    }
    bool operator!= (const HeadOrientation& other) const noexcept { return ! (*this == other); }

    // Any finite angle, brought into range: yaw and roll wrapped into [-180, 180), pitch clamped
    // to [-90, 90]. Nothing when an angle is NaN or infinite.
    static std::optional<float> wrappedAngle (float degrees) noexcept;
    static std::optional<float> clampedPitch (float degrees) noexcept;

    // From a unit quaternion (w x y z) in the same frame; any non-zero length is normalised.
    // Nothing for a zero or non-finite quaternion.
    static std::optional<HeadOrientation> fromQuaternion (float w, float x, float y, float z) noexcept;

    // This orientation seen from `reference`, which becomes straight ahead.
    HeadOrientation relativeTo (const HeadOrientation& reference) const noexcept;

    // Where a speaker at `speaker` in the room is heard relative to the nose. With the head
    // straight ahead, or only turned in yaw, whole-degree directions stay exact.
    Direction heardDirection (Direction speaker) const noexcept;
};
} // namespace orvalune
