#include "processor/HeadAngleParameter.h"

namespace orvalune
{
HeadAngleParameter::HeadAngleParameter (const juce::String& id, const juce::String& parameterName, float minimumDegrees,
                                        float maximumDegrees, std::function<void (float)> callback)
    : juce::RangedAudioParameter (juce::ParameterID { id, 1 }, parameterName),
      minimum (minimumDegrees),
      maximum (maximumDegrees),
      range (minimumDegrees, maximumDegrees),
      value (normalisedFor (0.0f)),
      onAngleChanged (std::move (callback))
{
}

float HeadAngleParameter::degreesFor (float normalisedValue) const noexcept
{
    return minimum + juce::jlimit (0.0f, 1.0f, normalisedValue) * (maximum - minimum);
}

float HeadAngleParameter::normalisedFor (float degrees) const noexcept
{
    return juce::jlimit (0.0f, 1.0f, (degrees - minimum) / (maximum - minimum));
}

void HeadAngleParameter::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;
    newValue = juce::jlimit (0.0f, 1.0f, newValue);
    value.store (newValue, std::memory_order_relaxed);
    if (newValue != shown.load (std::memory_order_relaxed))
        onAngleChanged (degreesFor (newValue));
}

void HeadAngleParameter::showReceived (float degrees)
{
    const float normalised = normalisedFor (degrees);
    if (normalised == getValue())
        return;
    shown.store (normalised, std::memory_order_relaxed);
    setValueNotifyingHost (normalised);
}

juce::String HeadAngleParameter::getText (float normalisedValue, int maximumStringLength) const
{
    return juce::String (degreesFor (normalisedValue), 1).substring (0, maximumStringLength);
}
} // namespace orvalune
