#include "processor/OscHeadTrackingReceiver.h"

#include <array>
#include <optional>

#if ! JUCE_WINDOWS
 #include <sys/socket.h>
#endif

namespace orvalune
{
namespace
{
// The message's arguments as finite numbers, when there are exactly `count` of them.
template <size_t count>
std::optional<std::array<float, count>> numbers (const juce::OSCMessage& message)
{
    if (message.size() != (int) count)
        return std::nullopt;
    std::array<float, count> values {};
    for (size_t i = 0; i < count; ++i)
    {
        const auto& argument = message[(int) i];
        if (argument.isFloat32())
            values[i] = argument.getFloat32();
        else if (argument.isInt32())
            values[i] = (float) argument.getInt32();
        else
            return std::nullopt;
        if (! std::isfinite (values[i]))
            return std::nullopt;
    }
    return values;
}

bool isOneOf (const juce::OSCAddressPattern& pattern, std::initializer_list<const char*> addresses)
{
    for (const char* address : addresses)
        if (pattern.toString() == address)
            return true;
    return false;
}
} // namespace

OscHeadTrackingReceiver::OscHeadTrackingReceiver (HeadTracker& trackerToFeed) : tracker (trackerToFeed)
{
    receiver.addListener (this);
}

OscHeadTrackingReceiver::~OscHeadTrackingReceiver()
{
    close();
    receiver.removeListener (this);
}

OscHeadTrackingReceiver::Status OscHeadTrackingReceiver::open (int port, bool localhostOnly)
{
    close();
    auto newSocket = std::make_unique<juce::DatagramSocket> (false);
   #if ! JUCE_WINDOWS
    // JUCE's datagram sockets allow address reuse, with which Linux lets a second socket bind
    // the same UDP port and hands each packet to only one of them.
    const int reuse = 0;
    setsockopt (newSocket->getRawSocketHandle(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof (reuse));
   #endif
    if (port < 1 || port > 65535 || ! newSocket->bindToPort (port, localhostOnly ? "127.0.0.1" : juce::String())
        || ! receiver.connectToSocket (*newSocket))
    {
        status = Status::portInUse;
        return status;
    }
    socket = std::move (newSocket);
    status = Status::listening;
    return status;
}

void OscHeadTrackingReceiver::close()
{
    receiver.disconnect();
    socket.reset();
    status = Status::off;
}

void OscHeadTrackingReceiver::oscBundleReceived (const juce::OSCBundle& bundle)
{
    for (const auto& element : bundle)
    {
        if (element.isMessage())
            oscMessageReceived (element.getMessage());
        else if (element.isBundle())
            oscBundleReceived (element.getBundle());
    }
}

void OscHeadTrackingReceiver::oscMessageReceived (const juce::OSCMessage& message)
{
    if (handle (message))
        messageCount.fetch_add (1, std::memory_order_acq_rel);
}

bool OscHeadTrackingReceiver::handle (const juce::OSCMessage& message)
{
    const auto& address = message.getAddressPattern();
    auto accept = [this] (Format format)
    {
        lastFormat.store (format, std::memory_order_release);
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
        return accept (address.toString().startsWith ("/SceneRotator") ? Format::sceneRotator : Format::yawPitchRoll);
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
        return accept (address.toString().startsWith ("/SceneRotator") ? Format::sceneRotator : Format::quaternion);
    }

    constexpr std::pair<const char*, HeadTracker::Axis> singleAngles[] = {
        { "yaw", HeadTracker::Axis::yaw }, { "pitch", HeadTracker::Axis::pitch }, { "roll", HeadTracker::Axis::roll }
    };
    for (const auto& [name, axis] : singleAngles)
    {
        const juce::String plain = juce::String ("/") + name;
        if (address.toString() != plain && address.toString() != "/SceneRotator" + plain)
            continue;
        const auto angle = numbers<1> (message);
        if (! angle)
            return false;
        tracker.setAngle (axis, (*angle)[0]);
        return accept (address.toString().startsWith ("/SceneRotator") ? Format::sceneRotator : Format::singleAngle);
    }

    if (address.toString() == "/orvalune/recentre")
    {
        tracker.recentre();
        return accept (Format::recentre);
    }
    return false;
}
} // namespace orvalune
