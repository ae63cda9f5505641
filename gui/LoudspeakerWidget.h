#pragma once

#include "gui/SpeakerIcon.h"

#include <juce_gui_basics/juce_gui_basics.h>

class OrvaluneAudioProcessor;

// One loudspeaker of the current layout around the listener. Shows whether its channel carries
// signal or is muted by another channel's solo; a click solos the channel (Shift adds to or
// takes away from the solo set).
class LoudspeakerWidget : public juce::Component, public juce::SettableTooltipClient
{
public:
    LoudspeakerWidget();

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    void setProcessor (OrvaluneAudioProcessor* processorToControl) noexcept { processor = processorToControl; }
    void setChannelIndex (int channel) noexcept { channelIndex = channel; }
    int getChannelIndex() const noexcept { return channelIndex; }

    // Chooses the pictures of a layer, and starts idle.
    void setSpeakerType (orvalune::SpeakerLayer layer);
    void setSpeakerState (orvalune::SpeakerState state);
    orvalune::SpeakerState getSpeakerState() const noexcept { return speakerState; }

private:
    OrvaluneAudioProcessor* processor = nullptr;
    orvalune::SpeakerLayer speakerLayer = orvalune::SpeakerLayer::earLevel;
    bool hasLayer = false; // no picture until the first placement
    int channelIndex = -1;
    orvalune::SpeakerState speakerState = orvalune::SpeakerState::idle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudspeakerWidget)
};
