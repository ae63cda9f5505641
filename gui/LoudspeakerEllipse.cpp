#include "gui/LoudspeakerEllipse.h"

#include "ArtworkData.h"
#include "gui/WindowGeometry.h"

LoudspeakerEllipse::LoudspeakerEllipse()
    : ellipseImage (juce::ImageCache::getFromMemory (orvalune::artwork::ring.data, orvalune::artwork::ring.size))
{
    setSize (orvalune::geometry::ringWidth, orvalune::geometry::ringHeight);
}

void LoudspeakerEllipse::paint (juce::Graphics& g)
{
    g.drawImage (ellipseImage, 0, 0, getWidth(), getHeight(), 0, 0, ellipseImage.getWidth(), ellipseImage.getHeight());
}
