#include "processor/OscPacketReader.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace orvalune;

namespace
{
using Bytes = std::vector<std::uint8_t>;

void appendString (Bytes& bytes, const std::string& text)
{
    bytes.insert (bytes.end(), text.begin(), text.end());
    do
        bytes.push_back (0);
    while (bytes.size() % 4 != 0);
}

void appendInt32 (Bytes& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back ((std::uint8_t) (value >> shift));
}

void appendFloat32 (Bytes& bytes, float value)
{
    std::uint32_t word;
    std::memcpy (&word, &value, sizeof word);
    appendInt32 (bytes, word);
}

// A message whose float arguments follow the 'f' tags and whose other arguments come as `raw`.
Bytes message (const std::string& address, const std::string& tags, const std::vector<float>& floats = {}, const Bytes& raw = {})
{
    Bytes bytes;
    appendString (bytes, address);
    appendString (bytes, tags);
    for (float value : floats)
        appendFloat32 (bytes, value);
    bytes.insert (bytes.end(), raw.begin(), raw.end());
    return bytes;
}

Bytes bundle (const std::vector<Bytes>& elements)
{
    Bytes bytes;
    appendString (bytes, "#bundle");
    appendInt32 (bytes, 0);
    appendInt32 (bytes, 1);
    for (const auto& element : elements)
    {
        appendInt32 (bytes, (std::uint32_t) element.size());
        bytes.insert (bytes.end(), element.begin(), element.end());
    }
    return bytes;
}

struct Collected : OscPacketReader::Handler
{
    void handle (const OscPacketReader::Message& m) override { messages.push_back ({ std::string (m.address), m }); }
    std::vector<std::pair<std::string, OscPacketReader::Message>> messages;
};

bool read (const Bytes& bytes, Collected& collected)
{
    return OscPacketReader::read (bytes.data(), bytes.size(), collected);
}

struct MalformedCase
{
    const char* what;
    Bytes packet;
};

void PrintTo (const MalformedCase& c, std::ostream* os) { *os << c.what; }

Bytes with (Bytes bytes, size_t index, std::uint8_t value)
{
    bytes.at (index) = value;
    return bytes;
}

Bytes withoutLast (Bytes bytes, size_t count)
{
    bytes.resize (bytes.size() - count);
    return bytes;
}
} // namespace

TEST (OscPacketReader, ReadsMessagesAndNestedBundlesInOrder)
{
    const auto ypr = message ("/ypr", ",fff", { 30.0f, -20.0f, 10.0f });
    Bytes yawAsInt = message ("/yaw", ",i");
    appendInt32 (yawAsInt, (std::uint32_t) -45);
    const auto packet = bundle ({ ypr, bundle ({ yawAsInt, message ("/orvalune/recentre", ",") }) });

    Collected collected;
    ASSERT_TRUE (read (packet, collected));
    ASSERT_EQ (collected.messages.size(), 3u);
    EXPECT_EQ (collected.messages[0].first, "/ypr");
    EXPECT_EQ (collected.messages[0].second.argumentCount, 3);
    EXPECT_EQ (collected.messages[0].second.numbers[1], -20.0f);
    EXPECT_EQ (collected.messages[1].first, "/yaw");
    EXPECT_EQ (collected.messages[1].second.numbers[0], -45.0f);
    EXPECT_EQ (collected.messages[2].first, "/orvalune/recentre");
    EXPECT_EQ (collected.messages[2].second.argumentCount, 0);
}

// Well-formed arguments of every standard type are stepped over, and the message is read but
// marked as not only numbers; a message with no type tags at all is one without arguments.
TEST (OscPacketReader, StepsOverEveryStandardArgumentType)
{
    Bytes raw;
    appendString (raw, "text");
    appendInt32 (raw, 5); // blob of 5 bytes, padded to 8
    raw.insert (raw.end(), { 1, 2, 3, 4, 5, 0, 0, 0 });
    appendInt32 (raw, 0), appendInt32 (raw, 0); // h
    appendInt32 (raw, 0), appendInt32 (raw, 0); // d
    appendInt32 (raw, 'x');                     // c
    Collected collected;
    ASSERT_TRUE (read (message ("/ypr", ",fsbhd[c]TFNI", { 1.0f }, raw), collected));
    ASSERT_EQ (collected.messages.size(), 1u);
    EXPECT_FALSE (collected.messages[0].second.onlyNumbers);
    EXPECT_EQ (collected.messages[0].second.numbers[0], 1.0f);

    Bytes bare;
    appendString (bare, "/orvalune/recentre");
    ASSERT_TRUE (read (bare, collected));
    EXPECT_EQ (collected.messages.size(), 2u);
}

class MalformedPackets : public testing::TestWithParam<MalformedCase>
{
};

TEST_P (MalformedPackets, AreRefusedWholeBeforeAnyMessageIsHandedOn)
{
    Collected collected;
    EXPECT_FALSE (read (GetParam().packet, collected));
    EXPECT_TRUE (collected.messages.empty());
}

const auto ypr = message ("/ypr", ",fff", { 1.0f, 2.0f, 3.0f });

Bytes blobClaiming (std::uint32_t size)
{
    Bytes raw;
    appendInt32 (raw, size);
    raw.insert (raw.end(), { 1, 2, 3, 4 });
    return message ("/b", ",b", {}, raw);
}

Bytes nestedBundles (int depth)
{
    Bytes packet = ypr;
    for (int i = 0; i < depth; ++i)
        packet = bundle ({ packet });
    return packet;
}

INSTANTIATE_TEST_SUITE_P (
    OscPacketReader,
    MalformedPackets,
    testing::Values (
        MalformedCase { "empty", {} },
        MalformedCase { "address not ASCII", message ("/\xc3\x28\xff\xfe", ",f", { 1.0f }) },
        MalformedCase { "address with a space", message ("/y r", ",fff", { 1.0f, 2.0f, 3.0f }) },
        MalformedCase { "address without a slash", message ("ypr", ",fff", { 1.0f, 2.0f, 3.0f }) },
        MalformedCase { "address not terminated", Bytes { '/', 'y', 'p', 'r' } },
        MalformedCase { "padding not null", with (ypr, 5, 'x') },
        MalformedCase { "size not a multiple of four", withoutLast (ypr, 1) },
        MalformedCase { "argument cut short", withoutLast (ypr, 4) },
        MalformedCase { "bytes after the arguments", message ("/ypr", ",ff", { 1.0f, 2.0f, 3.0f }) },
        MalformedCase { "unknown type tag", message ("/ypr", ",fqf", { 1.0f, 2.0f, 3.0f }) },
        MalformedCase { "type tags without a comma", message ("/ypr", "fff", { 1.0f, 2.0f, 3.0f }) },
        MalformedCase { "array not closed", message ("/ypr", ",[f", { 1.0f }) },
        MalformedCase { "array closed twice", message ("/ypr", ",f]]", { 1.0f }) },
        MalformedCase { "blob beyond the message", blobClaiming (5) },
        MalformedCase { "blob of negative size", blobClaiming (0xfffffffc) },
        MalformedCase { "element beyond the bundle", withoutLast (bundle ({ ypr }), 4) },
        MalformedCase { "element of size zero", [] { auto b = bundle ({}); appendInt32 (b, 0); return b; }() },
        MalformedCase { "element of odd size", bundle ({ withoutLast (ypr, 2) }) },
        MalformedCase { "bundle without time tag", [] { Bytes b; appendString (b, "#bundle"); appendInt32 (b, 0); return b; }() },
        MalformedCase { "good message then a bad one", bundle ({ ypr, message ("/\x80", ",") }) },
        MalformedCase { "bundles nested too deep", nestedBundles (OscPacketReader::maxBundleDepth + 1) }));

// The packet whose address, not UTF-8, made JUCE 7.0.5's OSC reader write past a buffer
// (kept for the harness too).
TEST (OscPacketReader, RefusesThePacketThatCorruptedJucesHeap)
{
    juce::MemoryBlock packet;
    ASSERT_TRUE (juce::File (ORVALUNE_TEST_SOURCE_DIR "/tests/fuzz/osc-regressions/juce-heap-write.osc").loadFileAsData (packet));
    Collected collected;
    EXPECT_FALSE (OscPacketReader::read (static_cast<const std::uint8_t*> (packet.getData()), packet.getSize(), collected));
    EXPECT_TRUE (collected.messages.empty());
}

TEST (OscPacketReader, AcceptsBundlesUpToTheNestingLimit)
{
    Collected collected;
    EXPECT_TRUE (read (nestedBundles (OscPacketReader::maxBundleDepth), collected));
    EXPECT_EQ (collected.messages.size(), 1u);
}
