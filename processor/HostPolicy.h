#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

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

// What the processor offers hosts and how it adapts to the one it runs in: its buses, the
// channel configurations it accepts, and when and how it picks an input configuration.
class HostPolicy
{
public:
    // The host of the running process, from JUCE's host detection.
    static Host detect();

    // The channel counts of the one input and one output bus a new processor starts with. LV2
    // has no channel negotiation, so its ports are fixed: every input a layout can use and the
    // two ears. Other formats start wide and let the host pick one of the configurations.
    struct BusWidths
    {
        int inputs;
        int outputs;
    };
    static BusWidths startingBuses();

    // One input and one output bus in one of the {inputs, outputs} pairs hosts may instantiate.
    static bool isSupported (const juce::AudioProcessor::BusesLayout& layout);

    // Whether prepareToPlay may choose the configuration: Cubase and Nuendo report their final
    // channel count only once processing starts, so there the first block chooses.
    static bool choosesConfigurationWhenPrepared (Host host) noexcept;

    // The configuration chosen for a channel count when none was set.
    static int automaticConfiguration (Host host, int numInputChannels);
};
} // namespace orvalune
