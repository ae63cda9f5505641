#include "gui/LoudspeakerWidget.h"

#include "ArtworkData.h"
#include "processor/OrvaluneAudioProcessor.h"

using orvalune::SpeakerLayer;
using orvalune::SpeakerState;

namespace
{
juce::Image picture (const orvalune::artwork::Resource& resource)
{
    return juce::ImageCache::getFromMemory (resource.data, resource.size);
}
} // namespace

LoudspeakerWidget::LoudspeakerWidget()
{
    // The size of an icon straight behind the listener, the largest.
    setSize (24, 36);
}

void LoudspeakerWidget::setSpeakerType (SpeakerLayer layer)
{
    using namespace orvalune::artwork;
    mutedImage = picture (speakerMuted);
    switch (layer)
    {
        case SpeakerLayer::bottom:   activeImage = picture (speakerBottomActive); idleImage = picture (speakerBottomIdle); break;
        case SpeakerLayer::earLevel: activeImage = picture (speakerEarLevelActive); idleImage = picture (speakerEarLevelIdle); break;
        case SpeakerLayer::upper:    activeImage = picture (speakerUpperActive); idleImage = picture (speakerUpperIdle); break;
        case SpeakerLayer::top:      activeImage = picture (speakerTopActive); idleImage = picture (speakerTopIdle); break;
        case SpeakerLayer::lfe:
            activeImage = picture (wooferActive);
            idleImage = picture (wooferIdle);
            mutedImage = picture (wooferMuted);
            break;
    }
    speakerState = SpeakerState::idle;
    currentImage = idleImage;
    repaint();
}

void LoudspeakerWidget::setSpeakerState (SpeakerState state)
{
    speakerState = state;
    switch (state)
    {
        case SpeakerState::active: currentImage = activeImage; break;
        case SpeakerState::idle:   currentImage = idleImage; break;
        case SpeakerState::muted:  currentImage = mutedImage; break;
    }
    repaint();
}

void LoudspeakerWidget::paint (juce::Graphics& g)
{
    g.drawImage (currentImage, 0, 0, getWidth(), getHeight(), 0, 0, currentImage.getWidth(), currentImage.getHeight());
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
