#include "gui/LoudspeakerWidget.h"

#include "ArtworkData.h"
#include "processor/OrvaluneAudioProcessor.h"

namespace
{
juce::Image picture (const orvalune::artwork::Resource& resource)
{
    return juce::ImageCache::getFromMemory (resource.data, resource.size);
}
} // namespace

LoudspeakerWidget::LoudspeakerWidget()
{
    setSize (24, 36);
}

void LoudspeakerWidget::setSpeakerType (int type)
{
    using namespace orvalune::artwork;
    mutedImage = picture (speakerMuted);
    switch (type)
    {
        case bottomLayer: activeImage = picture (speakerBottomActive); idleImage = picture (speakerBottomIdle); break;
        case earLevel:    activeImage = picture (speakerEarLevelActive); idleImage = picture (speakerEarLevelIdle); break;
        case upperLayer:  activeImage = picture (speakerUpperActive); idleImage = picture (speakerUpperIdle); break;
        case top:         activeImage = picture (speakerTopActive); idleImage = picture (speakerTopIdle); break;
        case lfe:
            activeImage = picture (wooferActive);
            idleImage = picture (wooferIdle);
            mutedImage = picture (wooferMuted);
            break;
        default: break;
    }
    speakerState = idle;
    currentImage = idleImage;
    repaint();
}

void LoudspeakerWidget::setSpeakerState (int state)
{
    speakerState = state;
    if (state == active)
        currentImage = activeImage;
    else if (state == idle)
        currentImage = idleImage;
    else if (state == muted)
        currentImage = mutedImage;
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
