#include "gui/AltLookAndFeel.h"

#include "ArtworkData.h"
#include "gui/Palette.h"

AltLookAndFeel::AltLookAndFeel()
{
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::black);
    setColour (juce::ComboBox::buttonColourId, juce::Colour (0xff000000));
    setColour (juce::ComboBox::outlineColourId, juce::Colours::whitesmoke);
    setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
    setColour (juce::ComboBox::textColourId, juce::Colour (0xffffffff));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (orvalune::palette::accent));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (orvalune::palette::accent));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffffff));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffffffff));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffff));
}

// The framework keeps what this returns in its typeface cache, so the font is decoded once.
juce::Typeface::Ptr AltLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return juce::Typeface::createSystemTypefaceFor (orvalune::artwork::robotoRegular.data,
                                                        (size_t) orvalune::artwork::robotoRegular.size);
    return LookAndFeel::getTypefaceForFont (font);
}

void AltLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                           bool isMouseOverButton, bool isButtonDown)
{
    auto base = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                    .withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);
    if (isButtonDown)
        base = base.contrasting (0.2f);
    else if (isMouseOverButton)
        base = base.contrasting (0.1f);

    const float width = (float) button.getWidth() - 1.0f;
    const float height = (float) button.getHeight() - 1.0f;
    if (width > 0.0f && height > 0.0f)
    {
        const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
        const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
        juce::Path outline;
        outline.addRoundedRectangle (0.5f, 0.5f, width, height, 4.0f, 4.0f,
                                     ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
        paintButtonShape (g, outline, base, height);
    }

    if (button.getToggleState())
    {
        g.setColour (juce::Colours::red.withAlpha (0.9f));
        g.drawRect (0, 0, button.getWidth(), button.getHeight(), 1);
    }
}

void AltLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked,
                                  bool isEnabled, bool isMouseOverButton, bool)
{
    const auto box = juce::Rectangle<float> (x, y, w, h).reduced (1.0f);
    const float alpha = isEnabled ? 1.0f : 0.5f;
    if (ticked)
    {
        g.setColour (juce::Colour (orvalune::palette::accent).withMultipliedAlpha (alpha));
        g.fillRoundedRectangle (box, 3.0f);
        juce::Path tick;
        tick.startNewSubPath (box.getX() + box.getWidth() * 0.22f, box.getCentreY());
        tick.lineTo (box.getX() + box.getWidth() * 0.42f, box.getBottom() - box.getHeight() * 0.24f);
        tick.lineTo (box.getRight() - box.getWidth() * 0.2f, box.getY() + box.getHeight() * 0.24f);
        g.setColour (juce::Colours::black.withAlpha (0.85f * alpha));
        g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (0.45f * alpha));
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (juce::Colour (orvalune::palette::panelText).withAlpha ((isMouseOverButton ? 0.95f : 0.7f) * alpha));
        g.drawRoundedRectangle (box, 3.0f, 1.0f);
    }
}

void AltLookAndFeel::paintButtonShape (juce::Graphics& g, const juce::Path& outline, juce::Colour base, float height)
{
    const float brightness = base.getBrightness();
    const float alpha = base.getFloatAlpha();

    g.setGradientFill ({ base.brighter (0.2f), 0.0f, 0.0f, base.darker (0.25f), 0.0f, height, false });
    g.fillPath (outline);

    g.setColour (juce::Colours::white.withAlpha (0.4f * alpha * brightness * brightness));
    g.strokePath (outline, juce::PathStrokeType (1.0f),
                  juce::AffineTransform::translation (0.0f, 1.0f).scaled (1.0f, (height - 1.6f) / height));

    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

juce::Font AltLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (14.0f, juce::Font::plain);
}

void AltLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                   int buttonW, int buttonH, juce::ComboBox& box)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    const float x = (float) buttonX, y = (float) buttonY, w = (float) buttonW, h = (float) buttonH;
    juce::Path arrows;
    arrows.addTriangle (x + 0.5f * w, y + (0.45f - 0.2f) * h, x + 0.7f * w, y + 0.45f * h, x + 0.3f * w, y + 0.45f * h);
    arrows.addTriangle (x + 0.5f * w, y + (0.55f + 0.2f) * h, x + 0.7f * w, y + 0.55f * h, x + 0.3f * w, y + 0.55f * h);

    // Disabled boxes keep the same arrows: their text already shows the state.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (0.7f));
    g.fillPath (arrows);
}

void AltLookAndFeel::drawCornerResizer (juce::Graphics& g, int width, int height, bool isMouseOver, bool isMouseDragging)
{
    if (isMouseOver || isMouseDragging)
        LookAndFeel_V3::drawCornerResizer (g, width, height, isMouseOver, isMouseDragging);
}

juce::Font AltLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (14.0f, juce::Font::plain);
}
