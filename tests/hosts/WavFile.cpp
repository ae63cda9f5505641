/*
 * Reads and writes WAVE audio files that hold per-channel float sample arrays. readWav loads the
 * whole file into memory, walks the RIFF chunks to find the format fields and the sample bytes,
 * and turns each interleaved sample into a float. writeWav always stores 32-bit float samples. It
 * builds the entire file in a byte vector before a single write, and uses the extensible header
 * when there are more than two channels.
 */
#include "hosts/WavFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace orvalune::testhost
{
namespace
{
constexpr std::uint16_t formatPcm = 1;
constexpr std::uint16_t formatFloat = 3;
constexpr std::uint16_t formatExtensible = 0xfffe;

// Assembles a little-endian value by starting from the highest byte and shifting, so the bytes
// {0x34, 0x12} give 0x1234.
std::uint32_t le (const unsigned char* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes; --i >= 0;)
        value = (value << 8) | p[i];
    return value;
}

// Appends the low `bytes` bytes of value, least significant first, matching what le reads back.
void put (std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back ((unsigned char) ((value >> (8 * i)) & 0xff));
}

void putTag (std::vector<unsigned char>& out, const char* tag) { out.insert (out.end(), tag, tag + 4); }

// Integer samples are scaled by 2^(bits-1). For 16 bits, raw 0xFFFF becomes 0x7FFF - 0x8000 = -1,
// which divided by 32768 gives about -0.00003; raw 0x8000 gives exactly -1.0.
float sampleAt (const unsigned char* p, std::uint16_t format, int bits)
{
    if (format == formatFloat)
    {
        const std::uint32_t raw = le (p, 4);
        float value;
        std::memcpy (&value, &raw, sizeof (value));
        return value;
    }
    const std::uint32_t raw = le (p, bits / 8);
    const std::uint32_t signBit = 1u << (bits - 1);
    const auto value = (std::int64_t) (raw ^ signBit) - (std::int64_t) signBit; // sign-extends
    return (float) ((double) value / (double) signBit);
}
} // namespace

bool readWav (const std::string& path, WavData& data, std::string& error)
{
    std::ifstream file (path, std::ios::binary);
    if (! file)
    {
        error = "cannot open " + path;
        return false;
    }
    const std::vector<unsigned char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());

    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
    {
        error = path + " is not a RIFF/WAVE file";
        return false;
    }

    std::uint16_t format = 0, numChannels = 0, bits = 0;
    std::uint32_t rate = 0;
    const unsigned char* samples = nullptr;
    std::size_t sampleBytes = 0;

    // A later fmt or data chunk replaces an earlier one. A chunk whose declared size runs past the
    // end of the file is clamped to the bytes actually present.
    for (std::size_t pos = 12; pos + 8 <= bytes.size();)
    {
        const unsigned char* chunk = bytes.data() + pos;
        const std::size_t size = le (chunk + 4, 4);
        const std::size_t available = std::min (size, bytes.size() - pos - 8);

        if (std::memcmp (chunk, "fmt ", 4) == 0 && available >= 16)
        {
            format = (std::uint16_t) le (chunk + 8, 2);
            numChannels = (std::uint16_t) le (chunk + 10, 2);
            rate = le (chunk + 12, 4);
            bits = (std::uint16_t) le (chunk + 22, 2);
            if (format == formatExtensible && available >= 40)
                format = (std::uint16_t) le (chunk + 32, 2); // first two bytes of the sub-format GUID
        }
        else if (std::memcmp (chunk, "data", 4) == 0)
        {
            samples = chunk + 8;
            sampleBytes = available;
        }
        // Odd-sized chunks are followed by one pad byte, so a 3-byte chunk advances pos by 12.
        pos += 8 + size + (size & 1);
    }

    const bool supported = (format == formatPcm && (bits == 16 || bits == 24 || bits == 32))
                           || (format == formatFloat && bits == 32);
    if (! supported || numChannels == 0 || rate == 0 || samples == nullptr)
    {
        error = path + ": unsupported or incomplete WAVE format";
        return false;
    }

    // Any trailing partial frame is dropped. For stereo 24-bit, frameBytes is 6, so 100 bytes give
    // 16 frames.
    const std::size_t frameBytes = (std::size_t) numChannels * (bits / 8);
    const std::size_t frames = sampleBytes / frameBytes;
    data.sampleRate = rate;
    data.channels.assign (numChannels, std::vector<float> (frames));
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < numChannels; ++c)
            data.channels[c][i] = sampleAt (samples + i * frameBytes + c * (bits / 8), format, bits);
    return true;
}

bool writeWav (const std::string& path, const WavData& data, std::string& error)
{
    // The frame count comes from WavData; every channel vector must hold at least that many
    // samples for the copy loop below.
    const auto numChannels = (std::uint32_t) data.numChannels();
    const auto frames = (std::uint32_t) data.numFrames();
    const bool extensible = numChannels > 2;
    const std::uint32_t dataBytes = frames * numChannels * 4;
    const std::uint32_t fmtBytes = extensible ? 40 : 16;

    std::vector<unsigned char> out;
    putTag (out, "RIFF");
    // The RIFF size counts the WAVE tag plus each chunk's 8-byte header and body. With 16-byte fmt
    // and 8 data bytes, that is 4 + 24 + 16 = 44.
    put (out, 4 + (8 + fmtBytes) + (8 + dataBytes), 4);
    putTag (out, "WAVE");
    putTag (out, "fmt ");
    put (out, fmtBytes, 4);
    put (out, extensible ? formatExtensible : formatFloat, 2);
    put (out, numChannels, 2);
    put (out, (std::uint32_t) data.sampleRate, 4);
    put (out, (std::uint32_t) data.sampleRate * numChannels * 4, 4);
    put (out, numChannels * 4, 2);
    put (out, 32, 2);
    if (extensible)
    {
        // KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, no speaker positions.
        static const unsigned char guidTail[] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                  0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        // Extension size 22, 32 valid bits, a zero channel mask, then a sub-format whose first two
        // bytes hold the float code.
        put (out, 22, 2);
        put (out, 32, 2);
        put (out, 0, 4);
        put (out, formatFloat, 2);
        out.insert (out.end(), std::begin (guidTail), std::end (guidTail));
    }
    putTag (out, "data");
    put (out, dataBytes, 4);
    // Samples are interleaved frame by frame. Each float's bit pattern is written unchanged as
    // four little-endian bytes.
    for (std::uint32_t i = 0; i < frames; ++i)
        for (std::uint32_t c = 0; c < numChannels; ++c)
        {
            std::uint32_t raw;
            std::memcpy (&raw, &data.channels[c][i], sizeof (raw));
            put (out, raw, 4);
        }

    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file.write (reinterpret_cast<const char*> (out.data()), (std::streamsize) out.size());
    // The stream state is checked only after writing, so it reports both a failed open and a
    // failed write.
    if (! file)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
} // namespace orvalune::testhost
