#include "processor/Vst3ChannelOrder.h"

#include <algorithm>
#include <array>

namespace orvalune
{
namespace
{
using T = juce::AudioChannelSet::ChannelType;

constexpr int noSpeaker = -1;
constexpr int monoBit = 19;     // VST3's M
constexpr int centreBit = 2;    // VST3's C
constexpr int firstUnnamedBit = 50; // beyond VST3's last named speaker

// The VST3 speaker bit of each channel type JUCE names in an arrangement, as the wrapper maps
// them; the bit's position in the arrangement is the host's channel number.
constexpr std::pair<T, int> namedSpeakerBits[] = {
    { T::left, 0 }, { T::right, 1 }, { T::LFE, 3 }, { T::leftSurround, 4 }, { T::rightSurround, 5 },
    { T::leftCentre, 6 }, { T::rightCentre, 7 }, { T::centreSurround, 8 }, { T::leftSurroundSide, 9 },
    { T::rightSurroundSide, 10 }, { T::topMiddle, 11 }, { T::topFrontLeft, 12 }, { T::topFrontCentre, 13 },
    { T::topFrontRight, 14 }, { T::topRearLeft, 15 }, { T::topRearCentre, 16 }, { T::topRearRight, 17 },
    { T::LFE2, 18 }, { T::ambisonicACN0, 20 }, { T::ambisonicACN1, 21 }, { T::ambisonicACN2, 22 },
    { T::ambisonicACN3, 23 }, { T::topSideLeft, 24 }, { T::topSideRight, 25 }, { T::leftSurroundRear, 26 },
    { T::rightSurroundRear, 27 }, { T::bottomFrontLeft, 28 }, { T::bottomFrontCentre, 29 },
    { T::bottomFrontRight, 30 }, { T::proximityLeft, 31 }, { T::proximityRight, 32 }, { T::bottomSideLeft, 33 },
    { T::bottomSideRight, 34 }, { T::bottomRearLeft, 35 }, { T::bottomRearCentre, 36 }, { T::bottomRearRight, 37 },
    { T::ambisonicACN4, 38 }, { T::ambisonicACN5, 39 }, { T::ambisonicACN6, 40 }, { T::ambisonicACN7, 41 },
    { T::ambisonicACN8, 42 }, { T::ambisonicACN9, 43 }, { T::ambisonicACN10, 44 }, { T::ambisonicACN11, 45 },
    { T::ambisonicACN12, 46 }, { T::ambisonicACN13, 47 }, { T::ambisonicACN14, 48 }, { T::ambisonicACN15, 49 },
};

int speakerBit (T type, bool monoSet) noexcept
{
    if (type == T::centre)
        return monoSet ? monoBit : centreBit;
    if (type == T::discreteChannel0)
        return monoBit;
    for (const auto& [named, bit] : namedSpeakerBits)
        if (named == type)
            return bit;
    // Discrete channel n lands on bit n + 27, past the named speakers for n of 23 and more.
    const int discrete = (int) type - (int) T::discreteChannel0;
    return discrete > 0 && discrete + 27 < 64 ? discrete + 27 : noSpeaker;
}

T typeOfBit (int bit, bool arrangementHasCentre) noexcept
{
    if (bit == monoBit)
        return arrangementHasCentre ? T::discreteChannel0 : T::centre;
    if (bit == centreBit)
        return T::centre;
    for (const auto& [named, namedBit] : namedSpeakerBits)
        if (namedBit == bit)
            return named;
    return bit >= firstUnnamedBit ? static_cast<T> ((int) T::discreteChannel0 + bit - 27) : T::unknown;
}

// The 7.x layouts the wrapper converts by table: there VST3's Ls and Rs are JUCE's rear pair.
bool rearPairOnSurroundBits (const juce::AudioChannelSet& set)
{
    using S = juce::AudioChannelSet;
    return set == S::create7point1() || set == S::create7point1point2() || set == S::create7point1point4()
           || set == S::create7point1point6();
}
} // namespace

bool Vst3ChannelOrder::roundTrips (const juce::AudioChannelSet& set)
{
    const bool mono = set.size() == 1;
    bool hasCentre = false;
    for (const auto type : set.getChannelTypes())
        hasCentre = hasCentre || speakerBit (type, mono) == centreBit;

    for (const auto type : set.getChannelTypes())
    {
        const int bit = speakerBit (type, mono);
        if (bit == noSpeaker || typeOfBit (bit, hasCentre) != type)
            return false;
    }
    return true;
}

BusChannels Vst3ChannelOrder::describe (const juce::AudioChannelSet& set)
{
    auto bus = BusChannels::inBufferOrder (set);
    const bool mono = set.size() == 1;
    const bool rearOnSurround = rearPairOnSurroundBits (set);

    std::array<std::pair<int, int>, SpeakerLayout::maxChannels> bitOfChannel {};
    for (int c = 0; c < bus.numChannels; ++c)
    {
        const auto type = bus.types[(size_t) c];
        int bit = speakerBit (type, mono);
        if (rearOnSurround && (type == T::leftSurroundRear || type == T::rightSurroundRear))
            bit = type == T::leftSurroundRear ? 4 : 5;
        bitOfChannel[(size_t) c] = { bit, c };
    }
    std::sort (bitOfChannel.begin(), bitOfChannel.begin() + bus.numChannels);
    for (int host = 0; host < bus.numChannels; ++host)
        bus.bufferChannelOfHostChannel[(size_t) host] = bitOfChannel[(size_t) host].second;
    return bus;
}
} // namespace orvalune
