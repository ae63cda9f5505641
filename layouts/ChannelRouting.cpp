#include "layouts/ChannelRouting.h"

#include <vector>

namespace orvalune
{
namespace
{
using T = juce::AudioChannelSet::ChannelType;
constexpr T L = T::left, R = T::right, C = T::centre, LFE = T::LFE, LFE2 = T::LFE2;
constexpr T Ls = T::leftSurround, Rs = T::rightSurround, Lc = T::leftCentre, Rc = T::rightCentre;
constexpr T Cs = T::centreSurround, Lss = T::leftSurroundSide, Rss = T::rightSurroundSide;
constexpr T Lsr = T::leftSurroundRear, Rsr = T::rightSurroundRear, Tm = T::topMiddle;
constexpr T Tfl = T::topFrontLeft, Tfc = T::topFrontCentre, Tfr = T::topFrontRight;
constexpr T Trl = T::topRearLeft, Trc = T::topRearCentre, Trr = T::topRearRight;
constexpr T Tsl = T::topSideLeft, Tsr = T::topSideRight;
constexpr T Bfl = T::bottomFrontLeft, Bfc = T::bottomFrontCentre, Bfr = T::bottomFrontRight;

// The channel type of every speaker of each configuration, in the configuration's channel
// order. Surrounds at 120 degrees are JUCE's plain surrounds; the pairs at 135 and 90 of the
// 7.x and wider formats are its rear and side surrounds. The height pair of the .2 formats is
// the top side pair, as both JUCE and VST3 name it.
constexpr int speakerlessConfiguration = SpeakerLayout::surround222; // gives an unmatched type its direction
const T channelTypes[SpeakerLayout::count][SpeakerLayout::maxChannels] = {
    { C },
    { L, R },
    { L, R, Ls, Rs },
    { L, R, Rs, Ls },
    { L, R, C, LFE, Ls, Rs },
    { L, C, R, Ls, Rs, LFE },
    { C, L, R, Ls, Rs, LFE },
    { L, R, Ls, Rs, C, LFE },
    { L, R, C, LFE, Lsr, Rsr, Lss, Rss },
    { L, C, R, Lss, Rss, Lsr, Rsr, LFE },
    { C, L, R, Lss, Rss, Lsr, Rsr, LFE },
    { L, R, Lsr, Rsr, C, LFE, Lss, Rss },
    { L, R, C, Lsr, Rsr, Cs, Lss, Rss },
    { L, C, R, Rss, Rsr, Cs, Lsr, Lss },
    { L, R, Lsr, Rsr, C, Cs, Lss, Rss },
    { L, R, C, Cs, Lsr, Rsr, Lss, Rss },
    { L, C, R, Lss, Rss, Lsr, Cs, Rsr },
    { L, R, C, LFE, Ls, Rs, Tsl, Tsr },
    { L, R, C, LFE, Lsr, Rsr, Lss, Rss, Tsl, Tsr },
    { L, C, R, Lss, Rss, Lsr, Rsr, LFE, Tsl, Tsr },
    { L, R, C, LFE, Ls, Rs, Tfl, Tfr, Trl, Trr },
    { L, R, C, LFE, Lsr, Rsr, Lss, Rss, Tfl, Tfr, Trl, Trr },
    { L, R, C, LFE, Lss, Rss, Lsr, Rsr, Tfl, Tfr, Trl, Trr },
    { L, R, C, LFE, Ls, Rs, Tm, Tfl, Tfc, Tfr, Trl, Trr },
    { L, R, C, LFE, Ls, Rs, Tfl, Tfc, Tfr, Trl, Trr, Tm },
    { L, R, C, LFE, Lsr, Rsr, Lss, Rss, Tm, Tfl, Tfc, Tfr, Trl, Trr },
    { L, C, R, Lss, Rss, Lsr, Rsr, Tfl, Tfc, Tfr, Trl, Trr, Tm, LFE },
    { L, R, C, LFE, Lsr, Rsr, Lc, Rc, Cs, LFE2, Lss, Rss, Tfl, Tfr, Tfc, Tm, Trl, Trr, Tsl, Tsr, Trc, Bfc, Bfl, Bfr },
    { L, R, C, LFE, Lsr, Rsr, Lc, Rc, Cs, Lss, Rss, Tm, Tfl, Tfc, Tfr, Trl, Trc, Trr, LFE2, Tsl, Tsr, Bfl, Bfc, Bfr },
    { L, Lc, C, Rc, R, Lss, Rss, Lsr, Cs, Rsr, Tfl, Tfc, Tfr, Tsl, Tsr, Trl, Trc, Trr, Bfl, Bfc, Bfr, Tm, LFE, LFE2 },
};

struct NamedFormat
{
    juce::AudioChannelSet set;
    int configuration;
};

// JUCE's named layouts of the channel counts hosts may use, each with the configuration of its
// format (the first of the format in the table, as the automatic choice would take).
const std::vector<NamedFormat>& namedFormats()
{
    using S = juce::AudioChannelSet;
    static const std::vector<NamedFormat> formats {
        { S::mono(), SpeakerLayout::mono },
        { S::stereo(), SpeakerLayout::stereo },
        { S::quadraphonic(), SpeakerLayout::quad },
        { S::create5point1(), SpeakerLayout::surround51 },
        { S::create7point1(), SpeakerLayout::surround71 },
        { S::create5point1point2(), SpeakerLayout::surround512 },
        { S::create7point1point2(), SpeakerLayout::surround712 },
        { S::create5point1point4(), SpeakerLayout::surround514 },
        { S::create7point1point4(), SpeakerLayout::surround714 },
        { S::create7point1point6(), SpeakerLayout::surround716 },
    };
    return formats;
}

int indexOf (const T* types, int count, T type) noexcept
{
    for (int i = 0; i < count; ++i)
        if (types[i] == type)
            return i;
    return -1;
}
} // namespace

BusChannels BusChannels::inBufferOrder (const juce::AudioChannelSet& set)
{
    BusChannels bus;
    bus.numChannels = std::min (set.size(), SpeakerLayout::maxChannels);
    for (int c = 0; c < bus.numChannels; ++c)
    {
        bus.types[(size_t) c] = set.getTypeOfChannel (c);
        bus.bufferChannelOfHostChannel[(size_t) c] = c;
    }
    bus.namedConfiguration = ChannelRouting::configurationFor (set);
    return bus;
}

int ChannelRouting::configurationFor (const juce::AudioChannelSet& set)
{
    for (const auto& format : namedFormats())
        if (format.set == set)
            return format.configuration;
    return -1;
}

const BusChannels::ChannelType* ChannelRouting::channelTypesOf (int configurationId) noexcept
{
    return channelTypes[configurationId >= 0 && configurationId < SpeakerLayout::count ? configurationId : 0];
}

void ChannelRouting::route (const BusChannels& bus, int configurationId) noexcept
{
    const auto& layout = SpeakerLayout::get (configurationId);
    const T* speakerTypes = channelTypesOf (configurationId);
    numConfigurationSpeakers = numSpeakers = layout.numChannels;
    source.fill (-1);

    if (bus.namedConfiguration >= 0 && SpeakerLayout::get (bus.namedConfiguration).format() == layout.format())
    {
        const int busChannels = std::min (bus.numChannels, SpeakerLayout::maxChannels);
        for (int s = 0; s < numSpeakers; ++s)
            source[(size_t) s] = indexOf (bus.types.data(), busChannels, speakerTypes[s]);

        const auto& spare = SpeakerLayout::get (speakerlessConfiguration);
        const T* spareTypes = channelTypesOf (speakerlessConfiguration);
        for (int c = 0; c < busChannels && numSpeakers < SpeakerLayout::maxChannels; ++c)
        {
            if (indexOf (speakerTypes, layout.numChannels, bus.types[(size_t) c]) >= 0)
                continue;
            const int spareSpeaker = indexOf (spareTypes, spare.numChannels, bus.types[(size_t) c]);
            if (spareSpeaker < 0)
                continue;
            source[(size_t) numSpeakers] = c;
            addedAzimuth[(size_t) numSpeakers] = spare.azimuth[spareSpeaker];
            addedElevation[(size_t) numSpeakers] = spare.elevation[spareSpeaker];
            ++numSpeakers;
        }
    }
    else
    {
        for (int s = 0; s < std::min (numSpeakers, bus.numChannels); ++s)
            source[(size_t) s] = bus.bufferChannelOfHostChannel[(size_t) s];
    }

    identity = numSpeakers == numConfigurationSpeakers;
    for (int s = 0; s < numSpeakers && identity; ++s)
        identity = source[(size_t) s] == s;
}
} // namespace orvalune
