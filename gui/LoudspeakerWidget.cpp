#include "gui/LoudspeakerWidget.h"

#include "gui/WindowPictures.h"
#include "processor/OrvaluneAudioProcessor.h"

using orvalune::SpeakerLayer;
using orvalune::SpeakerState;

LoudspeakerWidget::LoudspeakerWidget()
{
    // The size of an icon straight behind the listener, the largest.
    setSize (24, 36);
}

void LoudspeakerWidget::setSpeakerType (SpeakerLayer layer)
{
    speakerLayer = layer;
    hasLayer = true;
    speakerState = SpeakerState::idle;
    repaint();
}

void LoudspeakerWidget::setSpeakerState (SpeakerState state)
{
    speakerState = state;
    repaint();
}

// Drawn into the icon's size, whatever the picture's.
void LoudspeakerWidget::paint (juce::Graphics& g)
{
    if (! hasLayer)
        return;
    const auto picture = WindowPictures::speaker (speakerLayer, speakerState, WindowPictures::scaleOf (g));
    g.drawImage (picture, 0, 0, getWidth(), getHeight(), 0, 0, picture.getWidth(), picture.getHeight());
}

// A plain click on the only soloed channel ends the solo; on any other channel it makes that
// channel the only one soloed.
void LoudspeakerWidget::mouseDown (const juce::MouseEvent& event)
{
    if (processor == nullptr || channelIndex < 0)
        return;

    const auto settings = processor->getSettings();
    const bool soloed = settings.channelSolo[(size_t) channelIndex];
    if (event.mods.isShiftDown())
    {
        processor->setChannelSolo (channelIndex, ! soloed, false);
        return;
    }

    bool othersSoloed = false;
    for (int channel = 0; channel < settings.numLayoutChannels; ++channel)
        othersSoloed = othersSoloed || (channel != channelIndex && settings.channelSolo[(size_t) channel]);

    if (soloed && ! othersSoloed)
        processor->clearSolo();
    else
        processor->setChannelSolo (channelIndex, true, true);
}
