#pragma once

#include "processor/HeadTracker.h"
#include "processor/OscPacketReader.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

namespace orvalune
{
// Listens for head orientations on a UDP port and writes them to a HeadTracker straight from
// its own network thread. Understands, with int or float arguments:
//   /ypr, /SceneRotator/ypr, /orvalune/ypr            yaw pitch roll in degrees
//   /yaw, /pitch, /roll (also under /SceneRotator/)   one angle in degrees
//   /quaternion, /SceneRotator/quaternions, /orvalune/quaternion   w x y z
//   /orvalune/recentre                                the current orientation becomes straight ahead
// Other addresses, wrong argument counts or types, and NaN or infinite values are ignored.
// Packets are read by OscPacketReader before anything acts on them; a malformed one is counted
// and dropped whole.
//
// The port is taken exclusively: another program or instance already on it makes the status
// read "port in use" instead of sharing it, so no two instances ever split one tracker's
// packets. A port in use is asked for again every retryPeriodMs until it comes free.
class OscHeadTrackingReceiver : private juce::Thread, private OscPacketReader::Handler
{
public:
    static constexpr int minPort = 1024; // below are the system's ports
    static constexpr int maxPort = 65535;
    static constexpr int retryPeriodMs = 3000;

    enum class Status
    {
        off,
        listening,
        portInUse,
        portOutOfRange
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

    static bool isUsablePort (int port) noexcept { return port >= minPort && port <= maxPort; }

    explicit OscHeadTrackingReceiver (HeadTracker& tracker);
    ~OscHeadTrackingReceiver() override;

    // Message thread. Closes any port held, then binds `port` on the loopback interface or on
    // all of them, and keeps asking while it is in use.
    Status open (int port, bool localhostOnly);
    void close();

    // Any thread.
    Status getStatus() const noexcept { return status.load (std::memory_order_acquire); }
    // Messages accepted so far, and the form of the last one.
    std::uint32_t getMessageCount() const noexcept { return messageCount.load (std::memory_order_acquire); }
    Format getLastFormat() const noexcept { return lastFormat.load (std::memory_order_acquire); }
    // Packets dropped whole because they were not OSC.
    std::uint32_t getMalformedCount() const noexcept { return malformedCount.load (std::memory_order_acquire); }

private:
    void run() override;
    bool bind();
    void read (size_t size);
    void handle (const OscPacketReader::Message& message) override;
    bool accept (const OscPacketReader::Message& message);

    HeadTracker& tracker;
    int port = 0;
    bool localhostOnly = true;
    std::unique_ptr<juce::DatagramSocket> socket; // the network thread's while it runs
    std::vector<std::uint8_t> packet;             // the largest UDP payload, for the network thread
    std::atomic<Status> status { Status::off };
    std::atomic<std::uint32_t> messageCount { 0 };
    std::atomic<std::uint32_t> malformedCount { 0 };
    std::atomic<Format> lastFormat { Format::none };
};
} // namespace orvalune
