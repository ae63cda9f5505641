#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvalune
{
// Reads one UDP datagram as OSC 1.0: a message, or a bundle of messages and bundles nested at
// most maxBundleDepth deep. The whole packet is checked before any of it is handed on: every
// size within the packet and a multiple of four, the address printable ASCII starting with '/',
// strings null-terminated and null-padded, every type tag a known one and every argument
// within the message. A packet that fails anywhere is malformed and none of its messages is
// read. Nothing is allocated, so a network thread can read at any rate.
class OscPacketReader
{
public:
    static constexpr int maxBundleDepth = 8;
    static constexpr size_t maxNumbers = 4;

    // One message, viewed in the packet it came from. Its int32 and float32 arguments are read
    // as numbers (the first maxNumbers of them); `onlyNumbers` is false when any argument is of
    // another type.
    struct Message
    {
        std::string_view address;
        int argumentCount = 0;
        bool onlyNumbers = true;
        std::array<float, maxNumbers> numbers {};
    };

    class Handler
    {
    public:
        virtual ~Handler() = default;
        virtual void handle (const Message& message) = 0;
    };

    // Hands every message of a well-formed packet to `handler`, in order, and returns true;
    // returns false, handing on nothing, for a malformed one.
    static bool read (const std::uint8_t* data, size_t size, Handler& handler);
};
} // namespace orvalune
