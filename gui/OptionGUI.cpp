#include "gui/OptionGUI.h"

OptionGUI::OptionGUI()
{
    setSize (575, 400);
}

// Below the header, so the gear stays in sight; the room shows through, dimmed.
void OptionGUI::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black.withAlpha (0.78f));
    g.fillRect (0, 30, getWidth(), getHeight() - 30);
}
