#pragma once

#include "processor/HeadTracker.h"

#include <juce_osc/juce_osc.h>

#include <atomic>
#include <memory>

namespace orvalune
{
// Listens for head orientations on a UDP port and writes them to a HeadTracker straight from
// its network thread. Understands, with int or float arguments:
//   /ypr, /SceneRotator/ypr, /orvalune/ypr            yaw pitch roll in degrees
//   /yaw, /pitch, /roll (also under /SceneRotator/)   one angle in degrees
//   /quaternion, /SceneRotator/quaternions, /orvalune/quaternion   w x y z
//   /orvalune/recentre                                the current orientation becomes straight ahead
// Anything else, wrong argument counts or types, and NaN or infinite values are ignored.
//
// The port is taken exclusively: another program or instance already on it makes open() report
// the port in use instead of sharing it, so no two instances ever split one tracker's packets.
class OscHeadTrackingReceiver : private juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>
{
public:
    enum class Status
    {
        off,
        listening,
        portInUse
    };

    // The forms a message can take, for the window to name the sender's kind.
    enum class Format
    {
        none,
        yawPitchRoll,
        singleAngle,
        quaternion,
        sceneRotator,
        recentre
    };

    explicit OscHeadTrackingReceiver (HeadTracker& tracker);
    ~OscHeadTrackingReceiver() override;

    // Message thread. Closes any port held, then binds `port` on the loopback interface or on
    // all of them.
    Status open (int port, bool localhostOnly);
    void close();

    Status getStatus() const noexcept { return status; }
    // Messages accepted so far, and the form of the last one; any thread.
    std::uint32_t getMessageCount() const noexcept { return messageCount.load (std::memory_order_acquire); }
    Format getLastFormat() const noexcept { return lastFormat.load (std::memory_order_acquire); }

private:
    void oscMessageReceived (const juce::OSCMessage& message) override;
    void oscBundleReceived (const juce::OSCBundle& bundle) override;
    bool handle (const juce::OSCMessage& message);

    HeadTracker& tracker;
    juce::OSCReceiver receiver;
    std::unique_ptr<juce::DatagramSocket> socket;
    Status status = Status::off;
    std::atomic<std::uint32_t> messageCount { 0 };
    std::atomic<Format> lastFormat { Format::none };
};
} // namespace orvalune
