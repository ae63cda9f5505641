#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The dashed ring of one speaker layer; the editor stacks three of them around the listener.
class LoudspeakerEllipse : public juce::Component
{
public:
    LoudspeakerEllipse();

    void paint (juce::Graphics& g) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudspeakerEllipse)
};
