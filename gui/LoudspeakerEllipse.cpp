#include "gui/LoudspeakerEllipse.h"

#include "gui/WindowGeometry.h"
#include "gui/WindowPictures.h"

LoudspeakerEllipse::LoudspeakerEllipse()
{
    setSize (orvalune::geometry::ringWidth, orvalune::geometry::ringHeight);
}

void LoudspeakerEllipse::paint (juce::Graphics& g)
{
    const auto ellipseImage = WindowPictures::ring (WindowPictures::scaleOf (g));
    g.drawImage (ellipseImage, 0, 0, getWidth(), getHeight(), 0, 0, ellipseImage.getWidth(), ellipseImage.getHeight());
}
