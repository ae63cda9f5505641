#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OrvaluneAudioProcessor;

// One loudspeaker of the current layout around the listener. Shows whether its channel carries
// signal or is muted by another channel's solo; a click solos the channel (Shift adds to or
// takes away from the solo set).
class LoudspeakerWidget : public juce::Component
{
public:
    enum Type
    {
        bottomLayer,
        earLevel,
        upperLayer,
        top,
        lfe
    };

    enum State
    {
        muted = -1,
        idle = 0,
        active = 1
    };

    LoudspeakerWidget();

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    void setProcessor (OrvaluneAudioProcessor* processorToControl) noexcept { processor = processorToControl; }
    void setChannelIndex (int channel) noexcept { channelIndex = channel; }
    int getChannelIndex() const noexcept { return channelIndex; }

    // Chooses the pictures of a layer, and starts idle.
    void setSpeakerType (int type);
    void setSpeakerState (int state);
    int getSpeakerState() const noexcept { return speakerState; }

private:
    juce::Image currentImage;
    juce::Image activeImage;
    juce::Image idleImage;
    juce::Image mutedImage;
    OrvaluneAudioProcessor* processor = nullptr;
    int channelIndex = -1;
    int speakerState = idle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudspeakerWidget)
};
