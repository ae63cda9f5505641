#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace orvalune
{
// One axis of the head's orientation as a host parameter, in degrees over a fixed range
// (normalised 0..1 across it, straight ahead in between; hosts are given the range in degrees
// and the unit). Automatable, so that a host can record a head movement and play it back.
//
// Angles that came from elsewhere (OSC, MIDI) are shown to the host with showReceived(); the
// host's echo of such a value is not passed on again, so that it cannot overwrite a newer angle
// that has arrived meanwhile.
class HeadAngleParameter : public juce::RangedAudioParameter
{
public:
    // Called with the new angle, in degrees, on the thread that set it.
    HeadAngleParameter (const juce::String& id, const juce::String& parameterName, float minimumDegrees, float maximumDegrees,
                        std::function<void (float)> onAngleChanged);

    float getValue() const override { return value.load (std::memory_order_relaxed); }
    void setValue (float newValue) override;
    float getDefaultValue() const override { return normalisedFor (0.0f); }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override { return normalisedFor (text.getFloatValue()); }
    juce::String getLabel() const override { return juce::CharPointer_UTF8 ("\xc2\xb0"); }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    float getDegrees() const noexcept { return degreesFor (getValue()); }
    float degreesFor (float normalisedValue) const noexcept;
    float normalisedFor (float degrees) const noexcept;

    // Message thread: tells the host about an angle that reached the processor another way,
    // within a change gesture the caller has begun.
    void showReceived (float degrees);

private:
    const float minimum, maximum;
    const juce::NormalisableRange<float> range; // linear, as degreesFor()
    std::atomic<float> value;
    std::atomic<float> shown { -1.0f }; // the last value showReceived() gave the host
    std::function<void (float)> onAngleChanged;
};
} // namespace orvalune
