#include "processor/RecentreParameter.h"

namespace orvalune
{
RecentreParameter::RecentreParameter (std::function<void()> callback)
    : juce::AudioProcessorParameterWithID (juce::ParameterID { "recentre", 1 }, "Recentre"),
      onRecentre (std::move (callback))
{
}

void RecentreParameter::setValue (float newValue)
{
    const bool nowOn = newValue >= 0.5f;
    if (on.exchange (nowOn, std::memory_order_relaxed) != nowOn && nowOn)
        onRecentre();
}

juce::String RecentreParameter::getText (float normalisedValue, int maximumStringLength) const
{
    return juce::String (normalisedValue >= 0.5f ? "On" : "Off").substring (0, maximumStringLength);
}

float RecentreParameter::getValueForText (const juce::String& text) const
{
    return text.equalsIgnoreCase ("on") || text.getFloatValue() >= 0.5f ? 1.0f : 0.0f;
}
} // namespace orvalune
