#include "gui/AltLookAndFeel_transparentButton.h"

#include "ArtworkData.h"

juce::Font AltLookAndFeel_transparentButton::getLabelFont (juce::Label&)
{
    return juce::Font (14.0f, juce::Font::plain);
}

// The thumb's x and size are fixed so that it runs exactly along the background's track.
void AltLookAndFeel_transparentButton::drawRotarySlider (juce::Graphics& g, int, int, int, int height, float sliderPos,
                                                         float, float, juce::Slider&)
{
    const auto thumb = juce::ImageCache::getFromMemory (orvalune::artwork::faderThumb.data, orvalune::artwork::faderThumb.size);
    const int top = (int) ((1.0f - sliderPos) * (float) height);
    g.drawImage (thumb, 14, top, thumb.getWidth() - 2, thumb.getHeight() - 2, 0, 0, thumb.getWidth(), thumb.getHeight());
}

juce::Slider::SliderLayout AltLookAndFeel_transparentButton::getSliderLayout (juce::Slider&)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 0, 0, 10, 206 };
    layout.textBoxBounds = { 0, 240, 40, 12 };
    return layout;
}
