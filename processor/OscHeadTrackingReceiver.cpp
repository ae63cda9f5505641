#include "processor/OscHeadTrackingReceiver.h"

#include <array>
#include <cmath>
#include <optional>

#if ! JUCE_WINDOWS
 #include <sys/socket.h>
#endif

namespace orvalune
{
namespace
{
constexpr size_t maxUdpPayload = 65507;
constexpr int readWaitMs = 100; // how soon the network thread sees close()

// The message's arguments as finite numbers, when there are exactly `count` of them.
template <size_t count>
std::optional<std::array<float, count>> numbers (const OscPacketReader::Message& message)
{
    static_assert (count <= OscPacketReader::maxNumbers);
    if (! message.onlyNumbers || message.argumentCount != (int) count)
        return std::nullopt;
    std::array<float, count> values {};
    for (size_t i = 0; i < count; ++i)
    {
        values[i] = message.numbers[i];
        if (! std::isfinite (values[i]))
            return std::nullopt;
    }
    return values;
}

bool isOneOf (std::string_view address, std::initializer_list<std::string_view> addresses)
{
    for (const auto candidate : addresses)
        if (address == candidate)
            return true;
    return false;
}

constexpr std::string_view sceneRotatorPrefix = "/SceneRotator/";

bool fromSceneRotator (std::string_view address) { return address.substr (0, sceneRotatorPrefix.size()) == sceneRotatorPrefix; }
} // namespace

OscHeadTrackingReceiver::OscHeadTrackingReceiver (HeadTracker& trackerToFeed)
    : juce::Thread ("Orvalune OSC"), tracker (trackerToFeed), packet (maxUdpPayload)
{
}

OscHeadTrackingReceiver::~OscHeadTrackingReceiver()
{
    close();
}

OscHeadTrackingReceiver::Status OscHeadTrackingReceiver::open (int newPort, bool newLocalhostOnly)
{
    close();
    if (! isUsablePort (newPort))
    {
        status.store (Status::portOutOfRange, std::memory_order_release);
        return Status::portOutOfRange;
    }
    port = newPort;
    localhostOnly = newLocalhostOnly;
    // The first attempt is made here so that the caller knows at once whether the port is free.
    bind();
    startThread();
    return getStatus();
}

void OscHeadTrackingReceiver::close()
{
    stopThread (readWaitMs + 1000);
    socket.reset();
    status.store (Status::off, std::memory_order_release);
}

bool OscHeadTrackingReceiver::bind()
{
    auto newSocket = std::make_unique<juce::DatagramSocket> (false);
   #if ! JUCE_WINDOWS
    // JUCE's datagram sockets allow address reuse, with which Linux lets a second socket bind
    // the same UDP port and hands each packet to only one of them.
    const int reuse = 0;
    setsockopt (newSocket->getRawSocketHandle(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof (reuse));
   #endif
    if (! newSocket->bindToPort (port, localhostOnly ? "127.0.0.1" : juce::String()))
    {
        status.store (Status::portInUse, std::memory_order_release);
        return false;
    }
    socket = std::move (newSocket);
    status.store (Status::listening, std::memory_order_release);
    return true;
}

void OscHeadTrackingReceiver::run()
{
    while (! threadShouldExit())
    {
        if (socket == nullptr)
        {
            // open() has just tried.
            if (! wait (retryPeriodMs) && ! threadShouldExit())
                bind();
            continue;
        }
        if (socket->waitUntilReady (true, readWaitMs) != 1 || threadShouldExit())
            continue;
        const int received = socket->read (packet.data(), (int) packet.size(), false);
        if (received > 0)
            read ((size_t) received);
    }
}

void OscHeadTrackingReceiver::read (size_t size)
{
    if (! OscPacketReader::read (packet.data(), size, *this))
        malformedCount.fetch_add (1, std::memory_order_acq_rel);
}

void OscHeadTrackingReceiver::handle (const OscPacketReader::Message& message)
{
    if (accept (message))
        messageCount.fetch_add (1, std::memory_order_acq_rel);
}

bool OscHeadTrackingReceiver::accept (const OscPacketReader::Message& message)
{
    const auto address = message.address;
    const auto format = [&] (Format plain)
    {
        lastFormat.store (fromSceneRotator (address) ? Format::sceneRotator : plain, std::memory_order_release);
        return true;
    };

    if (isOneOf (address, { "/ypr", "/orvalune/ypr", "/SceneRotator/ypr" }))
    {
        const auto ypr = numbers<3> (message);
        if (! ypr)
            return false;
        HeadOrientation o;
        o.yaw = (*ypr)[0];
        o.pitch = (*ypr)[1];
        o.roll = (*ypr)[2];
        tracker.setOrientation (o);
        return format (Format::yawPitchRoll);
    }

    if (isOneOf (address, { "/quaternion", "/orvalune/quaternion", "/SceneRotator/quaternions" }))
    {
        const auto q = numbers<4> (message);
        if (! q)
            return false;
        const auto o = HeadOrientation::fromQuaternion ((*q)[0], (*q)[1], (*q)[2], (*q)[3]);
        if (! o)
            return false;
        tracker.setOrientation (*o);
        return format (Format::quaternion);
    }

    constexpr std::pair<std::string_view, HeadTracker::Axis> singleAngles[] = {
        { "yaw", HeadTracker::Axis::yaw }, { "pitch", HeadTracker::Axis::pitch }, { "roll", HeadTracker::Axis::roll }
    };
    const auto leaf = address.substr (fromSceneRotator (address) ? sceneRotatorPrefix.size() : 1);
    for (const auto& [name, axis] : singleAngles)
    {
        if (leaf != name)
            continue;
        const auto angle = numbers<1> (message);
        if (! angle)
            return false;
        tracker.setAngle (axis, (*angle)[0]);
        return format (Format::singleAngle);
    }

    if (address == "/orvalune/recentre")
    {
        tracker.recentre();
        lastFormat.store (Format::recentre, std::memory_order_release);
        return true;
    }
    return false;
}
} // namespace orvalune
