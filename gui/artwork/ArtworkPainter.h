#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvalune
{
// Draws every picture of the plug-in window. The pictures are made at build time from this code
// alone, so the window's look can be read, reviewed and changed like any other source.
class ArtworkPainter
{
public:
    // Layers of the speaker display, in the order of the icon types.
    enum class Layer
    {
        bottom,
        earLevel,
        upper,
        top
    };

    enum class SpeakerState
    {
        active,
        idle,
        muted
    };

    explicit ArtworkPainter (juce::Typeface::Ptr regularTypeface);

    juce::Image background() const;   // 575 x 400, opaque
    juce::Image listener() const;     // 64 x 118
    juce::Image gear() const;         // 22 x 22
    juce::Image speaker (Layer layer, SpeakerState state) const; // 26 x 38
    juce::Image mutedSpeaker() const; // 26 x 38, shared by every layer
    juce::Image woofer (SpeakerState state) const; // 37 x 40
    juce::Image ring() const;         // 351 x 61
    juce::Image aboutCard() const;    // 220 x 280
    juce::Image faderThumb() const;   // 13 x 13
    // The desktop's icon for the standalone application: the maker's mark on the about card's red.
    static juce::Image applicationIcon (int size); // size x size

    // The accent of the whole window: the look-and-feel's highlight.
    static constexpr juce::uint32 accent = 0xff64c3d6;

private:
    juce::Font font (float height) const;
    void drawHeader (juce::Graphics& g) const;
    void drawRoom (juce::Graphics& g) const;
    void drawFaderScale (juce::Graphics& g) const;
    static void drawMakerMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);
    static void drawSpeakerShape (juce::Graphics& g, juce::Colour body, juce::Colour face, juce::Colour glow, float opacity);

    juce::Typeface::Ptr typeface;
};
} // namespace orvalune
