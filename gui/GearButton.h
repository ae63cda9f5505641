#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The gear that shows the options: an image button whose picture is drawn for the scale it is
// shown at. Faint at rest, full under the pointer, dim while pressed; the whole square reacts.
class GearButton : public juce::ImageButton
{
public:
    GearButton();

    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    void showPictureFor (float scale);

    float pictureScale = 0.0f;
};
