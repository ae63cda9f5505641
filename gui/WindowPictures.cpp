#include "gui/WindowPictures.h"

#include "ArtworkData.h"
#include "gui/WindowGeometry.h"
#include "gui/artwork/ArtworkPainter.h"

#include <functional>
#include <map>

using orvalune::ArtworkPainter;
using orvalune::SpeakerLayer;
using orvalune::SpeakerState;
namespace artwork = orvalune::artwork;

namespace
{
// Scales closer than this share their pictures.
constexpr float scaleStep = 0.01f;

using Draw = std::function<juce::Image (const ArtworkPainter&)>;

// Freed with the framework's other shared objects, before the font engine goes.
class ScaledPictures : public juce::DeletedAtShutdown
{
public:
    ~ScaledPictures() override { clearSingletonInstance(); }

    juce::Image get (const artwork::Resource& embedded, float scale, const Draw& draw)
    {
        auto& kept = pictures[&embedded]; // the newest first
        for (const auto& picture : kept)
            if (picture.scale == scale)
                return picture.image;

        const ArtworkPainter painter (juce::Typeface::createSystemTypefaceFor (artwork::robotoRegular.data,
                                                                                (size_t) artwork::robotoRegular.size),
                                      scale);
        const auto image = draw (painter);
        kept.insert (kept.begin(), { scale, image });
        if (kept.size() > 2)
            kept.pop_back();
        return image;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ScaledPictures)

private:
    struct Picture
    {
        float scale;
        juce::Image image;
    };
    std::map<const artwork::Resource*, std::vector<Picture>> pictures;
};

JUCE_IMPLEMENT_SINGLETON (ScaledPictures)

juce::Image picture (const artwork::Resource& embedded, float scale, const Draw& draw)
{
    const float step = juce::jmax (1.0f, std::round (scale / scaleStep)) * scaleStep;
    if (step == 1.0f)
        return juce::ImageCache::getFromMemory (embedded.data, embedded.size);
    return ScaledPictures::getInstance()->get (embedded, step, draw);
}

const artwork::Resource& embeddedSpeaker (SpeakerLayer layer, SpeakerState state)
{
    if (layer == SpeakerLayer::lfe)
        return state == SpeakerState::active ? artwork::wooferActive
             : state == SpeakerState::idle   ? artwork::wooferIdle
                                             : artwork::wooferMuted;
    if (state == SpeakerState::muted)
        return artwork::speakerMuted;

    const bool active = state == SpeakerState::active;
    switch (layer)
    {
        case SpeakerLayer::bottom:   return active ? artwork::speakerBottomActive : artwork::speakerBottomIdle;
        case SpeakerLayer::earLevel: return active ? artwork::speakerEarLevelActive : artwork::speakerEarLevelIdle;
        case SpeakerLayer::upper:    return active ? artwork::speakerUpperActive : artwork::speakerUpperIdle;
        case SpeakerLayer::top:
        case SpeakerLayer::lfe:      break;
    }
    return active ? artwork::speakerTopActive : artwork::speakerTopIdle;
}
} // namespace

float WindowPictures::scaleOf (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

juce::Image WindowPictures::background (float scale)
{
    return picture (artwork::background, scale, [] (const ArtworkPainter& p) { return p.background(); });
}

juce::Image WindowPictures::room (float scale)
{
    return picture (artwork::room, scale, [] (const ArtworkPainter& p) { return p.room(); });
}

void WindowPictures::paintRoom (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto picture = room (scaleOf (g));
    const float pixels = (float) picture.getWidth() / (float) orvalune::geometry::windowWidth;
    g.drawImage (picture, area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::roundToInt ((float) area.getX() * pixels),
                 juce::roundToInt ((float) area.getY() * pixels), juce::roundToInt ((float) area.getWidth() * pixels),
                 juce::roundToInt ((float) area.getHeight() * pixels));
}

juce::Image WindowPictures::listener (float scale)
{
    return picture (artwork::listener, scale, [] (const ArtworkPainter& p) { return p.listener(); });
}

juce::Image WindowPictures::gear (float scale)
{
    return picture (artwork::gear, scale, [] (const ArtworkPainter& p) { return p.gear(); });
}

juce::Image WindowPictures::ring (float scale)
{
    return picture (artwork::ring, scale, [] (const ArtworkPainter& p) { return p.ring(); });
}

juce::Image WindowPictures::aboutCard (float scale)
{
    return picture (artwork::aboutCard, scale, [] (const ArtworkPainter& p) { return p.aboutCard(); });
}

juce::Image WindowPictures::faderThumb (float scale)
{
    return picture (artwork::faderThumb, scale, [] (const ArtworkPainter& p) { return p.faderThumb(); });
}

juce::Image WindowPictures::speaker (SpeakerLayer layer, SpeakerState state, float scale)
{
    return picture (embeddedSpeaker (layer, state), scale, [layer, state] (const ArtworkPainter& p)
    {
        if (layer == SpeakerLayer::lfe)
            return p.woofer (state);
        return state == SpeakerState::muted ? p.mutedSpeaker() : p.speaker (layer, state);
    });
}
