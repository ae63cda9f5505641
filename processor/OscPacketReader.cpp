#include "processor/OscPacketReader.h"

#include <cstring>

namespace orvalune
{
namespace
{
constexpr std::string_view bundleTag { "#bundle\0", 8 };
constexpr size_t timeTagSize = 8;

std::uint32_t readBigEndian32 (const std::uint8_t* p) noexcept
{
    return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | std::uint32_t (p[3]);
}

// A cursor over one message or bundle that never reads past its end.
class Span
{
public:
    Span (const std::uint8_t* d, size_t n) noexcept : data (d), size (n) {}

    bool atEnd() const noexcept { return position == size; }
    size_t remaining() const noexcept { return size - position; }
    const std::uint8_t* here() const noexcept { return data + position; }

    bool skip (size_t count) noexcept
    {
        if (count > remaining())
            return false;
        position += count;
        return true;
    }

    bool readInt32 (std::uint32_t& value) noexcept
    {
        if (remaining() < 4)
            return false;
        value = readBigEndian32 (here());
        position += 4;
        return true;
    }

    // An OSC-string: bytes accepted by `allowed`, a terminating null and null padding to the
    // next multiple of four.
    template <typename Allowed>
    bool readString (std::string_view& text, Allowed allowed) noexcept
    {
        const auto* start = here();
        size_t length = 0;
        while (length < remaining() && start[length] != 0)
        {
            if (! allowed (start[length]))
                return false;
            ++length;
        }
        if (length == remaining())
            return false;
        const size_t padded = (length + 4) & ~size_t (3);
        if (padded > remaining())
            return false;
        for (size_t i = length; i < padded; ++i)
            if (start[i] != 0)
                return false;
        text = std::string_view (reinterpret_cast<const char*> (start), length);
        position += padded;
        return true;
    }

private:
    const std::uint8_t* data;
    size_t size;
    size_t position = 0;
};

bool isAddressCharacter (std::uint8_t c) noexcept { return c > 0x20 && c < 0x7f; }
bool isAnyCharacter (std::uint8_t) noexcept { return true; }

bool readArgument (char tag, Span& arguments, OscPacketReader::Message& message) noexcept
{
    std::uint32_t word = 0;
    switch (tag)
    {
        case 'i':
        case 'f':
            if (! arguments.readInt32 (word))
                return false;
            if ((size_t) message.argumentCount < OscPacketReader::maxNumbers)
            {
                float value = 0.0f;
                if (tag == 'i')
                    value = (float) (std::int32_t) word;
                else
                    std::memcpy (&value, &word, sizeof (value));
                message.numbers[(size_t) message.argumentCount] = value;
            }
            return true;
        case 'c':
        case 'r':
        case 'm':
            message.onlyNumbers = false;
            return arguments.skip (4);
        case 'h':
        case 't':
        case 'd':
            message.onlyNumbers = false;
            return arguments.skip (8);
        case 's':
        case 'S':
        {
            message.onlyNumbers = false;
            std::string_view text;
            return arguments.readString (text, isAnyCharacter);
        }
        case 'b':
        {
            message.onlyNumbers = false;
            if (! arguments.readInt32 (word) || word > arguments.remaining())
                return false;
            return arguments.skip ((word + 3) & ~std::uint32_t (3));
        }
        case 'T':
        case 'F':
        case 'N':
        case 'I':
            message.onlyNumbers = false;
            return true;
        default: return false;
    }
}

bool readMessage (Span span, OscPacketReader::Message& message) noexcept
{
    if (span.atEnd() || *span.here() != '/' || ! span.readString (message.address, isAddressCharacter))
        return false;
    // Senders older than OSC 1.0 leave out the type tags of a message without arguments.
    if (span.atEnd())
        return true;
    std::string_view tags;
    if (*span.here() != ',' || ! span.readString (tags, isAnyCharacter))
        return false;
    int arrayDepth = 0;
    for (const char tag : tags.substr (1))
    {
        if (tag == '[')
        {
            ++arrayDepth;
            message.onlyNumbers = false;
            continue;
        }
        if (tag == ']')
        {
            if (--arrayDepth < 0)
                return false;
            continue;
        }
        if (! readArgument (tag, span, message))
            return false;
        ++message.argumentCount;
    }
    return arrayDepth == 0 && span.atEnd();
}

// Walks a message or a bundle; with no handler it only checks.
bool readElement (Span span, int depth, OscPacketReader::Handler* handler) noexcept
{
    if (span.remaining() % 4 != 0)
        return false;
    if (span.remaining() < bundleTag.size() || std::memcmp (span.here(), bundleTag.data(), bundleTag.size()) != 0)
    {
        OscPacketReader::Message message;
        if (! readMessage (span, message))
            return false;
        if (handler != nullptr)
            handler->handle (message);
        return true;
    }

    if (depth >= OscPacketReader::maxBundleDepth || ! span.skip (bundleTag.size() + timeTagSize))
        return false;
    while (! span.atEnd())
    {
        std::uint32_t elementSize = 0;
        if (! span.readInt32 (elementSize) || elementSize == 0 || elementSize > span.remaining())
            return false;
        if (! readElement (Span (span.here(), elementSize), depth + 1, handler))
            return false;
        span.skip (elementSize);
    }
    return true;
}
} // namespace

bool OscPacketReader::read (const std::uint8_t* data, size_t size, Handler& handler)
{
    if (data == nullptr || size == 0 || ! readElement (Span (data, size), 0, nullptr))
        return false;
    readElement (Span (data, size), 0, &handler);
    return true;
}
} // namespace orvalune
