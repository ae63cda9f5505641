#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace orvalune
{
// The single host parameter: output gain as a normalised value x, where the level in decibels
// is 100 x - 90 (0..1 spans -90 to +10 dB). A restored state's value is held to 0..1 by the processor. Safe to call from any thread: the value is one atomic float.
class GainParameter : public juce::AudioProcessorParameterWithID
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
    float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }

    // The gain law, in one place for the processor, the renderer and the window.
    static float decibelsFor (float normalisedValue) noexcept;
    static float normalisedFor (float decibels) noexcept;
    // Linear gain for a normalised value: 0 at or below -100 dB.
    static float linearGainFor (float normalisedValue) noexcept;

private:
    std::atomic<float> value { defaultValue };
    std::function<void (float)> onValueChanged;
};
} // namespace orvalune
