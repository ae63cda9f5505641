#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace orvalune
{
// A momentary switch as a host parameter: switching it on makes the head's current orientation
// straight ahead. Only the change from off to on acts, so a host that holds it on, or sends the
// same value every block, recentres once.
class RecentreParameter : public juce::AudioProcessorParameterWithID
{
public:
    explicit RecentreParameter (std::function<void()> onRecentre);

    float getValue() const override { return on.load (std::memory_order_relaxed) ? 1.0f : 0.0f; }
    void setValue (float newValue) override;
    float getDefaultValue() const override { return 0.0f; }
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

private:
    std::atomic<bool> on { false };
    std::function<void()> onRecentre;
};
} // namespace orvalune
