#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window's drawing style: dark combo boxes, white button text and outlines, a light blue
// highlight, a red frame for buttons that are on, switches filled when on, and Roboto for every default sans-serif text.
class AltLookAndFeel : public juce::LookAndFeel_V3
{
public:
    AltLookAndFeel();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    // A switch reads on or off at a glance: on is a box filled with the accent and a dark tick,
    // off an empty dark box with a light outline.
    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool isMouseOverButton, bool isButtonDown) override;

    // A window's size handle shows only under the pointer, as the room's corner is the picture's.
    void drawCornerResizer (juce::Graphics& g, int width, int height, bool isMouseOver, bool isMouseDragging) override;

private:
    static void paintButtonShape (juce::Graphics& g, const juce::Path& outline, juce::Colour base, float height);
};
