#include "gui/GearButton.h"

#include "gui/WindowPictures.h"

GearButton::GearButton() : juce::ImageButton ("engrenage")
{
    showPictureFor (1.0f);
}

void GearButton::showPictureFor (float scale)
{
    pictureScale = scale;
    const auto gear = WindowPictures::gear (scale);
    const juce::Colour noOverlay (0x00000000);
    setImages (false, true, true, gear, 0.85f, noOverlay, gear, 1.0f, noOverlay, gear, 0.5f, noOverlay, 0.0f);
}

void GearButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    const float scale = WindowPictures::scaleOf (g);
    if (scale != pictureScale)
        showPictureFor (scale);
    juce::ImageButton::paintButton (g, isMouseOverButton, isButtonDown);
}
