#include "app/HesuviFile.h"

#include "layouts/ChannelRouting.h"

namespace orvalune
{
namespace
{
// The layout channel of a channel type, or -1.
int channelOfType (int layoutId, juce::AudioChannelSet::ChannelType type)
{
    const auto* types = ChannelRouting::channelTypesOf (layoutId);
    for (int c = 0; c < SpeakerLayout::get (layoutId).numChannels; ++c)
        if (types[c] == type)
            return c;
    return -1;
}
} // namespace

const std::array<HesuviFile::Slot, 7>& HesuviFile::slots()
{
    using T = juce::AudioChannelSet::ChannelType;
    static const std::array<Slot, 7> order { {
        { T::left, 0, 1 },
        { T::leftSurroundSide, 2, 3 },
        { T::leftSurroundRear, 4, 5 },
        { T::centre, 6, 13 },
        { T::right, 8, 7 },
        { T::rightSurroundSide, 10, 9 },
        { T::rightSurroundRear, 12, 11 },
    } };
    return order;
}

bool HesuviFile::suits (int layoutId)
{
    const auto& layout = SpeakerLayout::get (layoutId);
    if (layout.numChannels != 8 || layout.lfeChannel1 == SpeakerLayout::noLfe || layout.lfeChannel2 != SpeakerLayout::noLfe)
        return false;
    for (const auto& slot : slots())
        if (channelOfType (layoutId, slot.type) < 0)
            return false;
    return true;
}

juce::AudioBuffer<float> HesuviFile::build (int layoutId, const ChannelResponses& responses)
{
    int length = 1;
    for (const auto& slot : slots())
        length = std::max (length, responses.get (channelOfType (layoutId, slot.type)).getNumSamples());

    juce::AudioBuffer<float> file (numChannels, length);
    file.clear();
    for (const auto& slot : slots())
    {
        const auto& response = responses.get (channelOfType (layoutId, slot.type));
        file.copyFrom (slot.leftEarChannel, 0, response, 0, 0, response.getNumSamples());
        file.copyFrom (slot.rightEarChannel, 0, response, 1, 0, response.getNumSamples());
    }
    return file;
}
} // namespace orvalune
