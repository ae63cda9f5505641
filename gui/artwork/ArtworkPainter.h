#pragma once

#include "gui/SpeakerIcon.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace orvalune
{
// Draws every picture of the plug-in window. The pictures are made at build time from this code
// alone, so the window's look can be read, reviewed and changed like any other source; the
// window draws them again with the same code for scales other than 100 %. Sizes below are in
// window pixels: a picture holds `scale` times as many pixels each way.
class ArtworkPainter
{
public:
    explicit ArtworkPainter (juce::Typeface::Ptr regularTypeface, float scale = 1.0f);

    juce::Image background() const;   // 575 x 400, opaque
    juce::Image room() const;         // 575 x 400, opaque: the background without header and fader
    juce::Image listener() const;     // 64 x 118
    juce::Image gear() const;         // 22 x 22
    juce::Image speaker (SpeakerLayer layer, SpeakerState state) const; // 26 x 38, not lfe
    juce::Image mutedSpeaker() const; // 26 x 38, shared by every layer
    juce::Image woofer (SpeakerState state) const; // 37 x 40
    juce::Image ring() const;         // 351 x 61
    juce::Image aboutCard() const;    // 220 x 280
    juce::Image faderThumb() const;   // 13 x 13
    // The desktop's icon for the standalone application: the maker's mark on the about card's red.
    static juce::Image applicationIcon (int size); // size x size

private:
    juce::Font font (float height) const;
    juce::Image picture (juce::Image::PixelFormat format, int width, int height,
                         const std::function<void (juce::Graphics&)>& draw) const;
    void drawHeader (juce::Graphics& g) const;
    void drawRoom (juce::Graphics& g) const;
    void drawFaderScale (juce::Graphics& g) const;
    static void drawMakerMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);
    static void drawSpeakerShape (juce::Graphics& g, juce::Colour body, juce::Colour face, juce::Colour glow, float opacity);

    juce::Typeface::Ptr typeface;
    float scale;
};
} // namespace orvalune
