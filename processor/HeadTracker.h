#pragma once

#include "dsp/HeadOrientation.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace orvalune
{
// The listener's head as every source last reported it: the host's Yaw, Pitch and Roll
// parameters, OSC, MIDI and the window all write here, and the last value received wins. The
// audio thread reads the orientation to render at the start of each block. Every member is an
// atomic, so any thread may write and none waits: an angle received on the network thread is
// heard in the next block, whatever the message thread is doing.
class HeadTracker
{
public:
    enum class Axis
    {
        yaw,
        pitch,
        roll
    };
    static constexpr int numAxes = 3;

    // Any thread. NaN and infinities are ignored; yaw and roll are wrapped into [-180, 180),
    // pitch is clamped to [-90, 90]. Angles from the host's own parameters are not counted
    // among those the host has to be shown.
    void setAngle (Axis axis, float degrees, bool fromHost = false) noexcept;
    void setOrientation (const HeadOrientation& orientation) noexcept;
    // The angles as received, before inverts and recentring.
    HeadOrientation getReceived() const noexcept;

    void setInverted (Axis axis, bool inverted) noexcept;
    bool isInverted (Axis axis) const noexcept;

    // The current orientation becomes straight ahead.
    void recentre() noexcept;
    void setReference (const HeadOrientation& reference) noexcept;
    HeadOrientation getReference() const noexcept;

    // What the listener hears from: the received angles, inverted where asked, seen from the
    // recentre reference.
    HeadOrientation getHeard() const noexcept;

    // Counts every angle received other than from the host, so that a reader can tell whether
    // it missed any.
    std::uint32_t getReceivedCount() const noexcept { return receivedCount.load (std::memory_order_acquire); }

private:
    HeadOrientation inverted (const HeadOrientation& received) const noexcept;

    std::array<std::atomic<float>, numAxes> angles {};
    std::array<std::atomic<bool>, numAxes> inverts {};
    std::array<std::atomic<float>, numAxes> reference {};
    std::atomic<std::uint32_t> receivedCount { 0 };
};
} // namespace orvalune
