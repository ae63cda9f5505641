#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The settings overlay that the gear shows over the whole window. A click on a free part of it
// hides it again.
class OptionGUI : public juce::Component
{
public:
    OptionGUI();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override { setVisible (false); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionGUI)
};
