#pragma once

#include "layouts/SpeakerLayout.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace orvalune
{
// A host's input bus as the processor's buffer carries it: the channel type of every buffer
// channel (JUCE orders a named layout's channels by type, whatever order the host uses), the
// buffer channel that carries each of the host's own channels, and the configuration of the
// bus's format when it is one of the named layouts.
struct BusChannels
{
    using ChannelType = juce::AudioChannelSet::ChannelType;

    int numChannels = 0;
    std::array<ChannelType, SpeakerLayout::maxChannels> types {};
    std::array<int, SpeakerLayout::maxChannels> bufferChannelOfHostChannel {};
    int namedConfiguration = -1;

    // A bus whose host order is the buffer's order, as in every format but VST3.
    static BusChannels inBufferOrder (const juce::AudioChannelSet& set);
};

// Which buffer channel feeds each speaker of a configuration. On a named layout of the
// configuration's own format every channel goes to the speaker of its channel type, whatever
// the order of either; a channel type the configuration has no speaker for gets a speaker of
// its own after the configuration's, at that type's direction in 22.2. Otherwise the host's
// channel n feeds speaker n.
class ChannelRouting
{
public:
    // The configuration of a named layout's format, or -1 when the set is not one of them.
    static int configurationFor (const juce::AudioChannelSet& set);

    // The channel types of a configuration's speakers, in its channel order.
    static const BusChannels::ChannelType* channelTypesOf (int configurationId) noexcept;

    // Audio thread: no allocation.
    void route (const BusChannels& bus, int configurationId) noexcept;

    // The configuration's speakers and any added after them.
    int getNumSpeakers() const noexcept { return numSpeakers; }
    // The buffer channel feeding a speaker, or -1 for silence.
    int getSource (int speaker) const noexcept { return source[(size_t) speaker]; }
    // Every speaker fed by the buffer channel of its own index and none added.
    bool isIdentity() const noexcept { return identity; }
    // The direction of a speaker added after the configuration's.
    float getAddedAzimuth (int speaker) const noexcept { return addedAzimuth[(size_t) speaker]; }
    float getAddedElevation (int speaker) const noexcept { return addedElevation[(size_t) speaker]; }
    int getNumConfigurationSpeakers() const noexcept { return numConfigurationSpeakers; }

private:
    int numSpeakers = 0;
    int numConfigurationSpeakers = 0;
    bool identity = true;
    std::array<int, SpeakerLayout::maxChannels> source {};
    std::array<float, SpeakerLayout::maxChannels> addedAzimuth {};
    std::array<float, SpeakerLayout::maxChannels> addedElevation {};
};
} // namespace orvalune
