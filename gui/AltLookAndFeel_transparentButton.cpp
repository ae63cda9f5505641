#include "gui/AltLookAndFeel_transparentButton.h"

#include "gui/WindowGeometry.h"
#include "gui/WindowPictures.h"

namespace geometry = orvalune::geometry;

juce::Font AltLookAndFeel_transparentButton::getLabelFont (juce::Label&)
{
    return juce::Font (14.0f, juce::Font::plain);
}

// The thumb's x and size are fixed so that it runs exactly along the background's track.
void AltLookAndFeel_transparentButton::drawRotarySlider (juce::Graphics& g, int, int, int, int height, float sliderPos,
                                                         float, float, juce::Slider&)
{
    const auto thumb = WindowPictures::faderThumb (WindowPictures::scaleOf (g));
    const int top = (int) ((1.0f - sliderPos) * (float) height);
    g.drawImage (thumb, geometry::thumbX, top, geometry::thumbSize, geometry::thumbSize, 0, 0, thumb.getWidth(), thumb.getHeight());
}

juce::Slider::SliderLayout AltLookAndFeel_transparentButton::getSliderLayout (juce::Slider&)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 0, 0, 10, geometry::faderTravel };
    layout.textBoxBounds = geometry::faderValueBox;
    return layout;
}
