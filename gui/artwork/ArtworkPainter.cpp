#include "gui/artwork/ArtworkPainter.h"

#include "gui/Palette.h"
#include "gui/WindowGeometry.h"

namespace orvalune
{
namespace
{
using juce::Colour;
using juce::Point;

// The room's one-point perspective: everything recedes towards the listener's ear height, just
// above the ear-level ring, so that the three rings read as horizontal circles seen from above.
constexpr float vanishingX = 282.0f;
constexpr float vanishingY = 204.0f;
const juce::Rectangle<float> backWall { 172.0f, 124.0f, 220.0f, 150.0f };

// The fader's track lies under the thumb that the look-and-feel draws.
const float faderTop = (float) geometry::faderBounds.getY();
constexpr float faderTravel = (float) geometry::faderTravel;
constexpr float thumbSize = (float) geometry::thumbSize;
const float thumbLeft = (float) (geometry::faderBounds.getX() + geometry::thumbX);
constexpr float windowWidth = (float) geometry::windowWidth;
constexpr float windowHeight = (float) geometry::windowHeight;
constexpr float headerHeight = (float) geometry::headerHeight;
const juce::Rectangle<int> roomArea { 0, geometry::headerHeight, geometry::windowWidth, geometry::windowHeight - geometry::headerHeight };

const Colour accentColour { palette::accent };
const Colour headerText { 0xffc9d0d8 };
const Colour scaleText { 0xff8d98a4 };
// The maker's red, shaded from top to bottom: the about card and the application icon.
const Colour makerRedTop { 0xffb3202f };
const Colour makerRedBottom { 0xff6d0f1c };

Point<float> towardsViewer (Point<float> corner)
{
    const Point<float> vanishing { vanishingX, vanishingY };
    return vanishing + (corner - vanishing) * 6.0f;
}

juce::Path quad (Point<float> a, Point<float> b, Point<float> c, Point<float> d)
{
    juce::Path path;
    path.startNewSubPath (a);
    path.lineTo (b);
    path.lineTo (c);
    path.lineTo (d);
    path.closeSubPath();
    return path;
}

float thumbCentreFor (float decibels)
{
    constexpr float range = (float) (geometry::faderMaxDecibels - geometry::faderMinDecibels);
    const float proportion = (decibels - (float) geometry::faderMinDecibels) / range;
    return faderTop + (float) (int) ((1.0f - proportion) * faderTravel) + thumbSize / 2.0f;
}

struct SpeakerColours
{
    Colour body, face, glow;
    float opacity;
};

Colour layerColour (SpeakerLayer layer)
{
    switch (layer)
    {
        case SpeakerLayer::bottom:   return Colour (0xffa9b1ba);
        case SpeakerLayer::earLevel: return accentColour;
        case SpeakerLayer::upper:    return Colour (0xffe2515f);
        case SpeakerLayer::top:      return Colour (0xfff0a33e);
        case SpeakerLayer::lfe:      return Colour (0xffb8a68e);
    }
    return accentColour;
}

// Active: the layer's colour at full strength with a halo. Idle: the same hue, faded into the
// room. Muted: one flat pale grey for every layer.
SpeakerColours coloursFor (Colour colour, SpeakerState state)
{
    switch (state)
    {
        case SpeakerState::active:
            return { colour, colour.darker (2.2f), colour.withAlpha (0.45f), 1.0f };
        case SpeakerState::idle:
            return { colour.withMultipliedSaturation (0.45f).withMultipliedBrightness (0.62f),
                     Colour (0xff1a1e23), Colour(), 0.85f };
        case SpeakerState::muted:
            break;
    }
    return { Colour (0xffc4c7ca), Colour (0xff9a9da1), Colour(), 0.42f };
}
} // namespace

ArtworkPainter::ArtworkPainter (juce::Typeface::Ptr regularTypeface, float scaleToDrawAt)
    : typeface (std::move (regularTypeface)), scale (scaleToDrawAt)
{
}

juce::Font ArtworkPainter::font (float height) const
{
    return juce::Font (typeface).withHeight (height);
}

//==============================================================================
// The drawing code works in window pixels whatever the scale.
juce::Image ArtworkPainter::picture (juce::Image::PixelFormat format, int width, int height,
                                     const std::function<void (juce::Graphics&)>& draw) const
{
    juce::Image image (format, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (image);
    if (scale != 1.0f)
        g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

juce::Image ArtworkPainter::background() const
{
    return picture (juce::Image::RGB, geometry::windowWidth, geometry::windowHeight, [this] (juce::Graphics& g)
    {
        drawRoom (g);
        drawFaderScale (g);
        drawHeader (g);
    });
}

juce::Image ArtworkPainter::room() const
{
    return picture (juce::Image::RGB, geometry::windowWidth, geometry::windowHeight, [this] (juce::Graphics& g) { drawRoom (g); });
}

void ArtworkPainter::drawRoom (juce::Graphics& g) const
{
    g.fillAll (Colour (0xff0d1014));

    const auto topLeft = backWall.getTopLeft();
    const auto topRight = backWall.getTopRight();
    const auto bottomLeft = backWall.getBottomLeft();
    const auto bottomRight = backWall.getBottomRight();

    const juce::Graphics::ScopedSaveState roomOnly (g);
    g.reduceClipRegion (roomArea);

    // Ceiling, walls and floor, each lit a little less towards the viewer.
    g.setGradientFill ({ Colour (0xff161b21), vanishingX, backWall.getY(), Colour (0xff0c0f12), vanishingX, headerHeight, false });
    g.fillPath (quad (towardsViewer (topLeft), towardsViewer (topRight), topRight, topLeft));

    g.setGradientFill ({ Colour (0xff1b2128), vanishingX, backWall.getBottom(), Colour (0xff0e1115), vanishingX, windowHeight, false });
    g.fillPath (quad (bottomLeft, bottomRight, towardsViewer (bottomRight), towardsViewer (bottomLeft)));

    g.setGradientFill ({ Colour (0xff171c22), backWall.getX(), vanishingY, Colour (0xff0b0e11), 0.0f, vanishingY, false });
    g.fillPath (quad (towardsViewer (topLeft), topLeft, bottomLeft, towardsViewer (bottomLeft)));

    g.setGradientFill ({ Colour (0xff171c22), backWall.getRight(), vanishingY, Colour (0xff0b0e11), windowWidth, vanishingY, false });
    g.fillPath (quad (topRight, towardsViewer (topRight), towardsViewer (bottomRight), bottomRight));

    g.setGradientFill ({ Colour (0xff20272f), vanishingX, backWall.getY(), Colour (0xff181d23), vanishingX, backWall.getBottom(), false });
    g.fillRect (backWall);

    // Floor boards recede to the vanishing point; their cross lines close up with distance.
    g.setColour (juce::Colours::white.withAlpha (0.035f));
    for (int board = -9; board <= 9; ++board)
    {
        const Point<float> atWall { vanishingX + (float) board * backWall.getWidth() / 10.0f, backWall.getBottom() };
        g.drawLine ({ atWall, towardsViewer (atWall) }, 1.0f);
    }
    for (int row = 1; row <= 6; ++row)
    {
        const float depth = (float) row * (float) row;
        const float y = backWall.getBottom() + depth * 3.4f;
        g.drawHorizontalLine ((int) y, 0.0f, windowWidth);
    }

    // The room's edges, faint.
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    for (auto corner : { topLeft, topRight, bottomLeft, bottomRight })
        g.drawLine ({ corner, towardsViewer (corner) }, 1.0f);
    g.drawRect (backWall, 1.0f);

    // A soft pool of light around the listener, in the accent's hue.
    g.setGradientFill ({ accentColour.withAlpha (0.10f), vanishingX, 216.0f, accentColour.withAlpha (0.0f), vanishingX + 260.0f, 216.0f, true });
    g.fillRect (roomArea);
}

void ArtworkPainter::drawFaderScale (juce::Graphics& g) const
{
    const juce::Rectangle<float> panel { 8.0f, 92.0f, 54.0f, 272.0f };
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawRoundedRectangle (panel.reduced (0.5f), 6.0f, 1.0f);

    // The groove lies exactly under the thumb's path, from its top to its bottom.
    const float centreX = thumbLeft + thumbSize / 2.0f;
    const juce::Rectangle<float> groove { centreX - 2.0f, faderTop + 3.0f, 4.0f, faderTravel + thumbSize - 6.0f };
    g.setColour (Colour (0xff050607));
    g.fillRoundedRectangle (groove, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.drawRoundedRectangle (groove.expanded (0.5f), 2.5f, 1.0f);

    g.setFont (font (10.0f));
    const juce::String minus = juce::CharPointer_UTF8 ("\xe2\x88\x92");
    for (int decibels : { 10, 0, -10, -20, -30 })
    {
        const float y = thumbCentreFor ((float) decibels);
        const bool unity = decibels == 0;
        g.setColour (unity ? accentColour : scaleText);
        g.fillRect (juce::Rectangle<float> (16.0f, y - 0.5f, 5.0f, 1.0f));

        const juce::String text = decibels > 0 ? "+" + juce::String (decibels)
                                : decibels < 0 ? minus + juce::String (-decibels)
                                               : juce::String ("0");
        g.drawText (text, juce::Rectangle<float> (37.0f, y - 6.0f, 22.0f, 12.0f), juce::Justification::centredLeft, false);
    }
}

void ArtworkPainter::drawHeader (juce::Graphics& g) const
{
    g.setColour (juce::Colours::black);
    g.fillRect (0, 0, geometry::windowWidth, geometry::headerHeight);
    g.setColour (accentColour.withAlpha (0.30f));
    g.fillRect (0, geometry::headerHeight, geometry::windowWidth, 1);

    drawMakerMark (g, { 10.0f, 6.0f, 18.0f, 18.0f }, headerText);

    g.setColour (headerText);
    g.setFont (font (14.0f));
    g.drawText ("Velmora", juce::Rectangle<float> (35.0f, 7.0f, 70.0f, 16.0f), juce::Justification::centredLeft, false);

    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.fillRect (juce::Rectangle<float> (97.0f, 9.0f, 1.0f, 12.0f));

    g.setColour (accentColour);
    g.setFont (font (15.0f));
    g.drawText ("Orvalune", juce::Rectangle<float> (106.0f, 6.0f, 110.0f, 18.0f), juce::Justification::centredLeft, false);
}

// The maker's mark: a V drawn as two strokes inside a ring, open at the top like a cupped ear.
void ArtworkPainter::drawMakerMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const float size = juce::jmin (area.getWidth(), area.getHeight());
    const auto box = area.withSizeKeepingCentre (size, size);
    const float stroke = size / 11.0f;

    juce::Path ring;
    ring.addCentredArc (box.getCentreX(), box.getCentreY(), size / 2.0f - stroke, size / 2.0f - stroke, 0.0f,
                        juce::MathConstants<float>::pi * 0.22f, juce::MathConstants<float>::pi * 1.78f, true);
    g.setColour (colour);
    g.strokePath (ring, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    juce::Path vee;
    vee.startNewSubPath (box.getX() + size * 0.30f, box.getY() + size * 0.30f);
    vee.lineTo (box.getCentreX(), box.getY() + size * 0.70f);
    vee.lineTo (box.getRight() - size * 0.30f, box.getY() + size * 0.30f);
    g.strokePath (vee, juce::PathStrokeType (stroke * 1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}

//==============================================================================
juce::Image ArtworkPainter::listener() const
{
    return picture (juce::Image::ARGB, geometry::listenerBounds.getWidth(), geometry::listenerBounds.getHeight(), [&] (juce::Graphics& g)
    {
        // Seen from behind, as the user sits: shoulders, neck, head, headphones.
        juce::Path shoulders;
        shoulders.startNewSubPath (1.0f, 118.0f);
        shoulders.cubicTo (1.0f, 96.0f, 8.0f, 86.0f, 24.0f, 83.0f);
        shoulders.lineTo (40.0f, 83.0f);
        shoulders.cubicTo (56.0f, 86.0f, 63.0f, 96.0f, 63.0f, 118.0f);
        shoulders.closeSubPath();
        g.setGradientFill ({ Colour (0xff46515e), 32.0f, 83.0f, Colour (0xff262c34), 32.0f, 118.0f, false });
        g.fillPath (shoulders);

        g.setColour (Colour (0xff3a434e));
        g.fillRoundedRectangle (26.0f, 66.0f, 12.0f, 20.0f, 4.0f);

        const juce::Rectangle<float> head { 15.0f, 24.0f, 34.0f, 44.0f };
        g.setGradientFill ({ Colour (0xff5d6875), 32.0f, 26.0f, Colour (0xff3b444f), 32.0f, 68.0f, false });
        g.fillEllipse (head);

        juce::Path band;
        band.addCentredArc (32.0f, 46.0f, 20.0f, 23.0f, 0.0f, -juce::MathConstants<float>::halfPi * 0.92f,
                            juce::MathConstants<float>::halfPi * 0.92f, true);
        g.setColour (Colour (0xff1b2026));
        g.strokePath (band, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (accentColour.withAlpha (0.85f));
        g.strokePath (band, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        for (float x : { 7.0f, 48.0f })
        {
            const juce::Rectangle<float> cup { x, 34.0f, 9.0f, 24.0f };
            g.setColour (Colour (0xff1b2026));
            g.fillRoundedRectangle (cup, 4.0f);
            g.setColour (accentColour);
            g.drawRoundedRectangle (cup.reduced (0.75f), 3.5f, 1.5f);
        }
    });
}

juce::Image ArtworkPainter::gear() const
{
    return picture (juce::Image::ARGB, geometry::gearSize, geometry::gearSize, [&] (juce::Graphics& g)
    {
        constexpr int teeth = 8;
        constexpr float outer = 10.2f, inner = 7.6f, hole = 3.2f;
        const float step = juce::MathConstants<float>::twoPi / (float) teeth;
        juce::Path wheel;
        for (int tooth = 0; tooth < teeth; ++tooth)
        {
            const float centre = (float) tooth * step;
            const float corners[] = { centre - step * 0.30f, centre - step * 0.17f, centre + step * 0.17f, centre + step * 0.30f };
            const float radii[] = { inner, outer, outer, inner };
            for (int i = 0; i < 4; ++i)
            {
                const Point<float> p { 11.0f + radii[i] * std::sin (corners[i]), 11.0f - radii[i] * std::cos (corners[i]) };
                if (tooth == 0 && i == 0)
                    wheel.startNewSubPath (p);
                else
                    wheel.lineTo (p);
            }
        }
        wheel.closeSubPath();
        wheel.addEllipse (11.0f - hole, 11.0f - hole, hole * 2.0f, hole * 2.0f);
        wheel.setUsingNonZeroWinding (false);

        g.setColour (Colour (0xffd5dbe1));
        g.fillPath (wheel);
    });
}

//==============================================================================
void ArtworkPainter::drawSpeakerShape (juce::Graphics& g, juce::Colour body, juce::Colour face, juce::Colour glow, float opacity)
{
    const juce::Rectangle<float> cabinet { 4.0f, 3.0f, 18.0f, 32.0f };
    if (! glow.isTransparent())
    {
        g.setColour (glow.withMultipliedAlpha (0.35f));
        g.drawRoundedRectangle (cabinet.expanded (2.0f), 5.0f, 2.0f);
        g.setColour (glow);
        g.drawRoundedRectangle (cabinet.expanded (1.0f), 4.5f, 1.0f);
    }

    g.setGradientFill ({ body.brighter (0.25f).withMultipliedAlpha (opacity), 0.0f, cabinet.getY(),
                         body.darker (0.15f).withMultipliedAlpha (opacity), 0.0f, cabinet.getBottom(), false });
    g.fillRoundedRectangle (cabinet, 3.5f);

    const auto faceColour = face.withMultipliedAlpha (opacity);
    g.setColour (faceColour);
    g.fillEllipse (13.0f - 3.2f, 10.0f - 3.2f, 6.4f, 6.4f);
    g.fillEllipse (13.0f - 6.6f, 24.5f - 6.6f, 13.2f, 13.2f);
    g.setColour (body.brighter (0.4f).withMultipliedAlpha (opacity * 0.8f));
    g.fillEllipse (13.0f - 2.2f, 24.5f - 2.2f, 4.4f, 4.4f);
    g.fillEllipse (13.0f - 1.1f, 10.0f - 1.1f, 2.2f, 2.2f);
}

juce::Image ArtworkPainter::speaker (SpeakerLayer layer, SpeakerState state) const
{
    return picture (juce::Image::ARGB, geometry::speakerWidth, geometry::speakerHeight, [&] (juce::Graphics& g)
    {
        const auto colours = coloursFor (layerColour (layer), state);
        drawSpeakerShape (g, colours.body, colours.face, colours.glow, colours.opacity);
    });
}

juce::Image ArtworkPainter::mutedSpeaker() const
{
    return speaker (SpeakerLayer::bottom, SpeakerState::muted);
}

juce::Image ArtworkPainter::woofer (SpeakerState state) const
{
    return picture (juce::Image::ARGB, geometry::wooferWidth, geometry::wooferHeight, [&] (juce::Graphics& g)
    {
        const auto colours = coloursFor (layerColour (SpeakerLayer::lfe), state);
        const Point<float> centre { 18.5f, 20.0f };

        auto disc = [&] (float radius, Colour colour)
        {
            g.setColour (colour.withMultipliedAlpha (colours.opacity));
            g.fillEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
        };

        if (! colours.glow.isTransparent())
        {
            g.setColour (colours.glow);
            g.drawEllipse (centre.x - 17.0f, centre.y - 17.0f, 34.0f, 34.0f, 1.5f);
        }
        disc (15.5f, colours.body);
        disc (12.5f, colours.face);
        disc (9.0f, colours.body.darker (0.5f));
        disc (4.0f, colours.body.brighter (0.3f));
    });
}

juce::Image ArtworkPainter::ring() const
{
    return picture (juce::Image::ARGB, geometry::ringWidth, geometry::ringHeight, [&] (juce::Graphics& g)
    {
        juce::Path ellipse;
        ellipse.addEllipse (1.5f, 1.5f, 348.0f, 58.0f);
        juce::Path dashed;
        const float dashes[] = { 7.0f, 6.0f };
        juce::PathStrokeType (1.3f).createDashedStroke (dashed, ellipse, dashes, 2);
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.fillPath (dashed);
    });
}

//==============================================================================
juce::Image ArtworkPainter::aboutCard() const
{
    return picture (juce::Image::ARGB, geometry::aboutCard.getWidth(), geometry::aboutCard.getHeight(), [&] (juce::Graphics& g)
    {
        const juce::Rectangle<float> card { 0.0f, 0.0f, 220.0f, 280.0f };

        g.setGradientFill ({ makerRedTop, 0.0f, 0.0f, makerRedBottom, 0.0f, 280.0f, false });
        g.fillRoundedRectangle (card, 12.0f);
        g.setColour (juce::Colours::white.withAlpha (0.14f));
        g.drawRoundedRectangle (card.reduced (0.5f), 11.5f, 1.0f);

        drawMakerMark (g, { 94.0f, 10.0f, 32.0f, 32.0f }, juce::Colours::white);

        // Three rings like the speaker display's, between the title and the link.
        g.setColour (juce::Colours::white.withAlpha (0.16f));
        for (float y : { 128.0f, 164.0f, 200.0f })
            g.drawEllipse (34.0f, y - 11.0f, 152.0f, 22.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.75f));
        g.setFont (font (12.0f));
        g.drawText ("Loudspeaker mixes on headphones", juce::Rectangle<float> (10.0f, 214.0f, 200.0f, 16.0f),
                    juce::Justification::centred, false);

        // A light field under the link, whose text is red.
        g.setColour (Colour (0xfff7f1ec));
        g.fillRoundedRectangle ({ 22.0f, 237.0f, 176.0f, 26.0f }, 6.0f);
    });
}

juce::Image ArtworkPainter::applicationIcon (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const auto square = image.getBounds().toFloat();
    const float corner = (float) size * 0.18f;

    g.setGradientFill ({ makerRedTop, 0.0f, 0.0f, makerRedBottom, 0.0f, (float) size, false });
    g.fillRoundedRectangle (square, corner);
    drawMakerMark (g, square.reduced ((float) size * 0.16f), juce::Colours::white);
    return image;
}

juce::Image ArtworkPainter::faderThumb() const
{
    return picture (juce::Image::ARGB, geometry::thumbPictureSize, geometry::thumbPictureSize, [&] (juce::Graphics& g)
    {
        g.setGradientFill ({ Colour (0xfff1f3f5), 5.0f, 3.5f, Colour (0xff8e959d), 6.5f, 12.5f, true });
        g.fillEllipse (0.5f, 0.5f, 12.0f, 12.0f);
        g.setColour (Colour (0xff1d2126));
        g.drawEllipse (0.5f, 0.5f, 12.0f, 12.0f, 1.0f);
        g.setColour (accentColour);
        g.fillRect (juce::Rectangle<float> (3.5f, 6.0f, 6.0f, 1.0f));
    });
}
} // namespace orvalune
