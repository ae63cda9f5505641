#include "processor/HeadTracker.h"

namespace orvalune
{
namespace
{
size_t indexOf (HeadTracker::Axis axis) noexcept
{
    return (size_t) axis;
}

HeadOrientation fromAngles (float yaw, float pitch, float roll) noexcept
{
    HeadOrientation o;
    o.yaw = yaw;
    o.pitch = pitch;
    o.roll = roll;
    return o;
}
} // namespace

void HeadTracker::setAngle (Axis axis, float degrees, bool fromHost) noexcept
{
    const auto inRange = axis == Axis::pitch ? HeadOrientation::clampedPitch (degrees) : HeadOrientation::wrappedAngle (degrees);
    if (! inRange)
        return;
    angles[indexOf (axis)].store (*inRange, std::memory_order_release);
    if (! fromHost)
        receivedCount.fetch_add (1, std::memory_order_acq_rel);
}

void HeadTracker::setOrientation (const HeadOrientation& orientation) noexcept
{
    setAngle (Axis::yaw, orientation.yaw);
    setAngle (Axis::pitch, orientation.pitch);
    setAngle (Axis::roll, orientation.roll);
}

HeadOrientation HeadTracker::getReceived() const noexcept
{
    return fromAngles (angles[0].load (std::memory_order_acquire), angles[1].load (std::memory_order_acquire),
                       angles[2].load (std::memory_order_acquire));
}

void HeadTracker::setInverted (Axis axis, bool invert) noexcept
{
    inverts[indexOf (axis)].store (invert, std::memory_order_release);
}

bool HeadTracker::isInverted (Axis axis) const noexcept
{
    return inverts[indexOf (axis)].load (std::memory_order_acquire);
}

HeadOrientation HeadTracker::inverted (const HeadOrientation& received) const noexcept
{
    // Negating -180 gives +180, the same direction; the wrap keeps it in range.
    auto flip = [this] (Axis axis, float angle)
    { return isInverted (axis) ? HeadOrientation::wrappedAngle (-angle).value_or (0.0f) : angle; };
    return fromAngles (flip (Axis::yaw, received.yaw), isInverted (Axis::pitch) ? -received.pitch : received.pitch,
                       flip (Axis::roll, received.roll));
}

void HeadTracker::recentre() noexcept
{
    setReference (inverted (getReceived()));
}

void HeadTracker::setReference (const HeadOrientation& o) noexcept
{
    reference[0].store (HeadOrientation::wrappedAngle (o.yaw).value_or (0.0f), std::memory_order_release);
    reference[1].store (HeadOrientation::clampedPitch (o.pitch).value_or (0.0f), std::memory_order_release);
    reference[2].store (HeadOrientation::wrappedAngle (o.roll).value_or (0.0f), std::memory_order_release);
}

HeadOrientation HeadTracker::getReference() const noexcept
{
    return fromAngles (reference[0].load (std::memory_order_acquire), reference[1].load (std::memory_order_acquire),
                       reference[2].load (std::memory_order_acquire));
}

HeadOrientation HeadTracker::getHeard() const noexcept
{
    return inverted (getReceived()).relativeTo (getReference());
}
} // namespace orvalune
