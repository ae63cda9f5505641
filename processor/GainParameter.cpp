#include "processor/GainParameter.h"

namespace orvalune
{
GainParameter::GainParameter (std::function<void (float)> callback)
    : juce::RangedAudioParameter (juce::ParameterID { "gain", 1 }, "Gain"),
      onValueChanged (std::move (callback))
{
}

void GainParameter::setValue (float newValue)
{
    // A host sending NaN or infinity would otherwise leave the output NaN for good.
    if (! std::isfinite (newValue))
        return;
    value.store (newValue, std::memory_order_relaxed);
    onValueChanged (newValue);
}

juce::String GainParameter::getText (float normalisedValue, int maximumStringLength) const
{
    return juce::String (decibelsFor (normalisedValue), 1).substring (0, maximumStringLength);
}

float GainParameter::getValueForText (const juce::String& text) const
{
    return juce::jlimit (0.0f, 1.0f, normalisedFor (text.getFloatValue()));
}

float GainParameter::decibelsFor (float normalisedValue) noexcept
{
    return normalisedValue * (maxDecibels - minDecibels) + minDecibels;
}

float GainParameter::normalisedFor (float decibels) noexcept
{
    return (decibels - minDecibels) / (maxDecibels - minDecibels);
}

float GainParameter::linearGainFor (float normalisedValue) noexcept
{
    const float decibels = decibelsFor (normalisedValue);
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}
} // namespace orvalune
