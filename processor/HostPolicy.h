#pragma once

#include "layouts/ChannelRouting.h"
#include "layouts/SpeakerLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace orvalune
{
// What the processor offers hosts and how it adapts to the one it runs in: its buses, the
// channel configurations it accepts, and when and how it picks an input configuration.
class HostPolicy
{
public:
    // The host of the running process, from JUCE's host detection.
    static Host detect();

    // The one input and one output bus a new processor starts with: every input a layout can
    // use, and the two ears, as a host that never negotiates (LV2 has no negotiation at all)
    // should get a headphone output and not a wall of silent channels. Hosts may still pick any
    // of the configurations. In VST3 the input is the 22.2 speaker set, as JUCE's discrete
    // channels do not survive the wrapper's trip through a speaker arrangement and a host that
    // keeps the starting buses would crash it.
    struct StartingBuses
    {
        juce::AudioChannelSet input;
        juce::AudioChannelSet output;
    };
    static StartingBuses startingBuses();

    // One input and one output bus in one of the {inputs, outputs} pairs hosts may instantiate;
    // in VST3 only with channels that the wrapper's speaker arrangements carry unchanged.
    static bool isSupported (const juce::AudioProcessor::BusesLayout& layout, bool vst3);

    // The input bus and the buffer channels of the two ears, as the format's wrapper passes them.
    static BusChannels inputChannels (const juce::AudioChannelSet& set, bool vst3);
    static std::array<int, 2> earChannels (const juce::AudioChannelSet& set, bool vst3);

    // Whether prepareToPlay may choose the configuration: Cubase and Nuendo report their final
    // channel count only once processing starts, so there the first block chooses.
    static bool choosesConfigurationWhenPrepared (Host host) noexcept;

    // The configuration chosen when none was set: the one of a named layout's format, or else
    // by channel count.
    static int automaticConfiguration (Host host, int numInputChannels, int namedConfiguration = -1);
};
} // namespace orvalune
