#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace orvalune
{
// The output gain as a host parameter. Its normalised value x is what the state stores and
// what hosts have recorded as automation, with the level in decibels 100 x - 90 (0..1 spans
// -90 to +10 dB); hosts are given that range, the unit and the text in decibels, so that their
// generic controls read "-6.0 dB". A restored state's value is held to 0..1 by the processor.
// Safe to call from any thread: the value is one atomic float.
class GainParameter : public juce::RangedAudioParameter
{
public:
    static constexpr float defaultValue = 0.9f;
    // The levels of the normalised values 0 and 1.
    static constexpr float minDecibels = -90.0f;
    static constexpr float maxDecibels = 10.0f;

    // Called with the new normalised value on the thread that set it.
    explicit GainParameter (std::function<void (float)> onValueChanged);

    float getValue() const override { return value.load (std::memory_order_relaxed); }
    void setValue (float newValue) override;
    float getDefaultValue() const override { return defaultValue; }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    juce::String getLabel() const override { return "dB"; }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    // The gain law, in one place for the processor, the renderer and the window.
    static float decibelsFor (float normalisedValue) noexcept;
    static float normalisedFor (float decibels) noexcept;
    // Linear gain for a normalised value: 0 at or below -100 dB.
    static float linearGainFor (float normalisedValue) noexcept;

private:
    const juce::NormalisableRange<float> range { minDecibels, maxDecibels }; // linear, as decibelsFor()
    std::atomic<float> value { defaultValue };
    std::function<void (float)> onValueChanged;
};
} // namespace orvalune
