#pragma once

#include "gui/AltLookAndFeel.h"

// For controls that sit on the background picture: buttons draw no background (those that use
// it have no text either, so they are invisible but clickable), and a fader is only its thumb,
// sliding along the track that the background picture draws.
class AltLookAndFeel_transparentButton : public AltLookAndFeel
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}

    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
};
