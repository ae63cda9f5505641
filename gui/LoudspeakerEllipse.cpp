#include "gui/LoudspeakerEllipse.h"

#include "ArtworkData.h"

LoudspeakerEllipse::LoudspeakerEllipse()
    : ellipseImage (juce::ImageCache::getFromMemory (orvalune::artwork::ring.data, orvalune::artwork::ring.size))
{
    setSize (351, 61);
}

void LoudspeakerEllipse::paint (juce::Graphics& g)
{
    g.drawImage (ellipseImage, 0, 0, getWidth(), getHeight(), 0, 0, ellipseImage.getWidth(), ellipseImage.getHeight());
}
