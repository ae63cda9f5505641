#include "processor/HostPolicy.h"

#include "processor/ProcessorLimits.h"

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

SpeakerLayout::Host layoutHostFor (Host host)
{
    switch (host)
    {
        case Host::proTools: return SpeakerLayout::Host::proTools;
        case Host::logic: return SpeakerLayout::Host::logic;
        case Host::steinberg:
        case Host::other: break;
    }
    return SpeakerLayout::Host::other;
}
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

HostPolicy::BusWidths HostPolicy::startingBuses()
{
    const bool lv2 = juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_LV2;
    return { maxInputChannels, lv2 ? numBinauralOutputs : maxInputChannels };
}

bool HostPolicy::isSupported (const juce::AudioProcessor::BusesLayout& layout)
{
    if (layout.inputBuses.size() != 1 || layout.outputBuses.size() != 1)
        return false;

    const std::pair<int, int> requested { layout.getMainInputChannels(), layout.getMainOutputChannels() };
    return std::find (channelConfigurations.begin(), channelConfigurations.end(), requested)
           != channelConfigurations.end();
}

bool HostPolicy::choosesConfigurationWhenPrepared (Host host) noexcept
{
    return host != Host::steinberg;
}

int HostPolicy::automaticConfiguration (Host host, int numInputChannels)
{
    return SpeakerLayout::automaticId (numInputChannels, layoutHostFor (host));
}
} // namespace orvalune
