#pragma once

#include "gui/SpeakerIcon.h"

#include <juce_graphics/juce_graphics.h>

// The window's pictures for the scale they are shown at, in device pixels per window pixel. At
// 100 % they are the ones drawn when the plug-in was built; at any other scale the same drawing
// code draws them afresh, so that a larger window or a HiDPI screen gets sharp pictures and not
// enlarged ones. Pictures drawn for a scale are kept until two other scales have been asked for.
// Message thread only.
class WindowPictures
{
public:
    // The scale that drawing through `g` ends up at on the screen.
    static float scaleOf (juce::Graphics& g);

    static juce::Image background (float scale);
    // The background's room alone, without header and fader.
    static juce::Image room (float scale);
    // Paints the part of the bare room that lies under `area` (window coordinates), so that a
    // panel can stand over the room without the speakers or the listener showing through.
    static void paintRoom (juce::Graphics& g, juce::Rectangle<int> area);
    static juce::Image listener (float scale);
    static juce::Image gear (float scale);
    static juce::Image ring (float scale);
    static juce::Image aboutCard (float scale);
    static juce::Image faderThumb (float scale);
    // The woofer for the LFE layer.
    static juce::Image speaker (orvalune::SpeakerLayer layer, orvalune::SpeakerState state, float scale);
};
