#pragma once

#include <string_view>

namespace orvalune
{
// Hosts whose channel orders or set-up calls the processor treats differently.
enum class Host
{
    proTools,
    logic,
    steinberg, // Cubase and Nuendo, including Cubase's bridge process
    other
};

// One input configuration: the channel order of a multichannel format, the direction of every
// channel and its LFE channels. Azimuth is clockwise from the front (left negative), elevation
// positive upwards, in whole degrees.
struct SpeakerLayout
{
    static constexpr int maxChannels = 24;
    static constexpr int noLfe = -100;
    static constexpr int count = 30;

    // The configuration IDs, in the order users choose from and sessions save. The first
    // configuration of a format has the format's name; each other is named after what sets its
    // channel order apart.
    enum Id : int
    {
        mono,
        stereo,
        quad,
        quadRsLs,
        surround51,
        surround51LCR,
        surround51CLR,
        surround51LRLsRs,
        surround71,
        surround71LCR,
        surround71CLR,
        surround71LRLsRs,
        surround80,
        surround80LCRSr,
        surround80LRLsRs,
        surround80LRCCs,
        surround80LCRSl,
        surround512,
        surround712,
        surround712LCR,
        surround514,
        surround714,
        surround714SlSr,
        surround516,
        surround516VoGLast,
        surround716,
        surround716LCR,
        surround222,
        surround222SlSrVoG,
        surround222LLcC
    };

    const char* name;
    int numChannels;
    int lfeChannel1;
    int lfeChannel2;
    float azimuth[maxChannels];
    float elevation[maxChannels];

    // The format part of the name: "7.1.4" of "7.1.4 - L R C Lfe ...", or the whole name
    // ("Mono", "Stereo").
    std::string_view format() const noexcept;

    // The label the name gives a channel: "Lfe" for channel 3 of "5.1 - L R C Lfe Ls Rs";
    // empty for a name without a channel list ("Stereo") and for a channel past it.
    std::string_view speakerLabel (int channel) const noexcept;

    // The layout of a configuration ID; an ID outside 0..29 gives Mono.
    static const SpeakerLayout& get (int id) noexcept;

    // Whether the configuration after `id` is of another format; false for the last one.
    static bool formatChangesAfter (int id) noexcept;

    // The configuration chosen automatically for a host's input channel count.
    static int automaticId (int numInputChannels, Host host) noexcept;
};
} // namespace orvalune
