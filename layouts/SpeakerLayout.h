#pragma once

#include <string>

namespace orvalune
{
// One input configuration: the channel order of a multichannel format, the direction of every
// channel and its LFE channels. Azimuth is clockwise from the front (left negative), elevation
// positive upwards, in whole degrees.
struct SpeakerLayout
{
    static constexpr int maxChannels = 24;
    static constexpr int noLfe = -100;
    static constexpr int count = 30;

    const char* name;
    int numChannels;
    int lfeChannel1;
    int lfeChannel2;
    float azimuth[maxChannels];
    float elevation[maxChannels];

    // The name of a channel in the list name ("Ls" of "5.1 - L R C Lfe Ls Rs"); empty for the
    // layouts named by their format alone (Mono, Stereo).
    std::string channelLabel (int channel) const;

    // The layout of a configuration ID; an ID outside 0..29 gives Mono.
    static const SpeakerLayout& get (int id) noexcept;

    enum class Host
    {
        proTools,
        logic,
        other
    };

    // The configuration chosen automatically for a host's input channel count.
    static int automaticId (int numInputChannels, Host host) noexcept;
};
} // namespace orvalune
