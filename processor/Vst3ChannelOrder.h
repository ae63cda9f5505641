#pragma once

#include "layouts/ChannelRouting.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvalune
{
// How JUCE 7's VST3 wrapper turns a bus's channel set into a VST3 speaker arrangement and back.
// A VST3 host numbers a bus's channels in the order of the arrangement's speaker bits, while
// the wrapper hands the processor JUCE's order of channel types; and a set whose channels do
// not come back as themselves makes the wrapper index outside its buffers.
class Vst3ChannelOrder
{
public:
    // Whether every channel of the set comes back from the arrangement as itself.
    static bool roundTrips (const juce::AudioChannelSet& set);

    // The bus as the wrapper passes it: which buffer channel carries each host channel.
    static BusChannels describe (const juce::AudioChannelSet& set);
};
} // namespace orvalune
