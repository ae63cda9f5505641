#include "processor/HostPolicy.h"

#include "processor/ProcessorLimits.h"
#include "processor/Vst3ChannelOrder.h"

#include <algorithm>
#include <array>

namespace orvalune
{
namespace
{
constexpr std::array<std::pair<int, int>, 16> channelConfigurations { {
    { 2, 2 }, { 1, 2 }, { 4, 2 }, { 4, 4 }, { 6, 2 }, { 6, 6 }, { 8, 2 }, { 8, 8 },
    { 10, 2 }, { 10, 10 }, { 12, 2 }, { 12, 12 }, { 14, 2 }, { 14, 14 }, { 24, 2 }, { 24, 24 },
} };

// Its 24 speakers make the widest bus.
constexpr int widestConfiguration = SpeakerLayout::surround222;
} // namespace

Host HostPolicy::detect()
{
    const juce::PluginHostType hostType;
    if (hostType.isProTools())
        return Host::proTools;
    if (hostType.isLogic())
        return Host::logic;
    if (hostType.isCubase() || hostType.isNuendo())
        return Host::steinberg;
    return Host::other;
}

HostPolicy::StartingBuses HostPolicy::startingBuses()
{
    using Set = juce::AudioChannelSet;
    if (juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_VST3)
    {
        const auto* types = ChannelRouting::channelTypesOf (widestConfiguration);
        return { Set::channelSetWithChannels (juce::Array<Set::ChannelType> (types, maxInputChannels)), Set::stereo() };
    }
    return { Set::discreteChannels (maxInputChannels), Set::discreteChannels (numBinauralOutputs) };
}

bool HostPolicy::isSupported (const juce::AudioProcessor::BusesLayout& layout, bool vst3)
{
    if (layout.inputBuses.size() != 1 || layout.outputBuses.size() != 1)
        return false;

    const std::pair<int, int> requested { layout.getMainInputChannels(), layout.getMainOutputChannels() };
    if (std::find (channelConfigurations.begin(), channelConfigurations.end(), requested) == channelConfigurations.end())
        return false;
    return ! vst3 || (Vst3ChannelOrder::roundTrips (layout.inputBuses[0]) && Vst3ChannelOrder::roundTrips (layout.outputBuses[0]));
}

BusChannels HostPolicy::inputChannels (const juce::AudioChannelSet& set, bool vst3)
{
    return vst3 ? Vst3ChannelOrder::describe (set) : BusChannels::inBufferOrder (set);
}

std::array<int, 2> HostPolicy::earChannels (const juce::AudioChannelSet& set, bool vst3)
{
    const auto bus = inputChannels (set, vst3);
    if (bus.numChannels < numBinauralOutputs)
        return { 0, 1 };
    return { bus.bufferChannelOfHostChannel[0], bus.bufferChannelOfHostChannel[1] };
}

bool HostPolicy::choosesConfigurationWhenPrepared (Host host) noexcept
{
    return host != Host::steinberg;
}

int HostPolicy::automaticConfiguration (Host host, int numInputChannels, int namedConfiguration)
{
    if (namedConfiguration >= 0)
        return namedConfiguration;
    return SpeakerLayout::automaticId (numInputChannels, host);
}
} // namespace orvalune
