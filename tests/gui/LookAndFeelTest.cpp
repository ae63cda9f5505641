#include "gui/AltLookAndFeel_transparentButton.h"
#include "support/EditorScenes.h"

#include <gtest/gtest.h>

using namespace orvalune::test;

namespace
{
juce::Image drawButton (AltLookAndFeel& lookAndFeel, juce::TextButton& button)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, button.getWidth()), juce::jmax (1, button.getHeight()), true);
    juce::Graphics g (image);
    lookAndFeel.drawButtonBackground (g, button, juce::Colours::darkslateblue, false, false);
    return image;
}

bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST (LookAndFeel, ATinyButtonGetsNoShapeButKeepsItsToggledFrame)
{
    AltLookAndFeel lookAndFeel;
    juce::TextButton button;
    button.setSize (1, 1);
    EXPECT_TRUE (isBlank (drawButton (lookAndFeel, button)));
    button.setToggleState (true, juce::dontSendNotification);
    const auto frame = drawButton (lookAndFeel, button).getPixelAt (0, 0);
    EXPECT_GT (frame.getRed(), 200);
    EXPECT_LT (frame.getGreen(), 30);
}

TEST (LookAndFeel, OnlyCornersOnFreeEdgesAreRounded)
{
    struct Row
    {
        int edges;
        bool topLeftSquare, topRightSquare, bottomLeftSquare, bottomRightSquare;
    };
    const Row rows[] = {
        { 0, false, false, false, false },
        { juce::Button::ConnectedOnLeft, true, false, true, false },
        { juce::Button::ConnectedOnTop, true, true, false, false },
        { juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom, false, true, true, true },
    };
    AltLookAndFeel lookAndFeel;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.edges);
        juce::TextButton button;
        button.setSize (40, 20);
        button.setConnectedEdges (row.edges);
        const auto image = drawButton (lookAndFeel, button);
        // A square corner's outline covers the corner pixel; a rounded one leaves it clear.
        auto square = [&image] (int x, int y) { return image.getPixelAt (x, y).getAlpha() > 100; };
        EXPECT_EQ (square (0, 0), row.topLeftSquare);
        EXPECT_EQ (square (39, 0), row.topRightSquare);
        EXPECT_EQ (square (0, 19), row.bottomLeftSquare);
        EXPECT_EQ (square (39, 19), row.bottomRightSquare);
    }
}

TEST (LookAndFeel, ADisabledComboBoxDrawsItsArrowsAsAnEnabledOne)
{
    AltLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setSize (120, 24);
    auto draw = [&]
    {
        juce::Image image (juce::Image::ARGB, 120, 24, true);
        juce::Graphics g (image);
        lookAndFeel.drawComboBox (g, 120, 24, false, 96, 0, 24, 24, box);
        return image;
    };
    const auto enabled = draw();
    box.setEnabled (false);
    EXPECT_TRUE (sameImages (enabled, draw()));
    // Inside the upper arrow: white at about 70 % over the black box (the rasteriser rounds
    // coverage and alpha its own way).
    const auto arrow = enabled.getPixelAt (108, 9);
    EXPECT_NEAR (arrow.getRed(), 0.7f * 255.0f, 12.0f);
}

TEST (LookAndFeel, OnlyTheSansSerifPlaceholderBecomesRoboto)
{
    AltLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (14.0f))->getName(), "Roboto");
    const juce::Font named ("Some Other Face", 14.0f, juce::Font::plain);
    EXPECT_NE (lookAndFeel.getTypefaceForFont (named)->getName(), "Roboto");
}

TEST (LookAndFeel, TransparentButtonsAndTheFaderShowOnlyWhatSitsOnThePicture)
{
    AltLookAndFeel_transparentButton lookAndFeel;
    juce::TextButton button;
    button.setSize (40, 20);
    EXPECT_TRUE (isBlank (drawButton (lookAndFeel, button)));

    juce::Slider fader;
    fader.setSize (40, 256);
    const auto layout = lookAndFeel.getSliderLayout (fader);
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 10, 206));
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, 240, 40, 12));

    struct Row
    {
        float position;
        int thumbTop;
    };
    for (const auto& row : { Row { 1.0f, 0 }, Row { 0.75f, 51 }, Row { 0.0f, 206 } })
    {
        SCOPED_TRACE (row.position);
        juce::Image image (juce::Image::ARGB, 40, 256, true);
        {
            juce::Graphics g (image);
            lookAndFeel.drawRotarySlider (g, 0, 0, 10, 206, row.position, 0.0f, 1.0f, fader);
        }
        EXPECT_EQ (image.getPixelAt (19, row.thumbTop + 5).getAlpha(), 255);
        EXPECT_EQ (image.getPixelAt (19, row.thumbTop + 12).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (13, row.thumbTop + 5).getAlpha(), 0);
    }
}

TEST (LookAndFeel, TheSharedLookIsTheDefaultWhileAPluginLives)
{
    auto isShared = [] { return dynamic_cast<VelmoraLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr; };
    ASSERT_FALSE (isShared());

    auto first = std::make_unique<OrvalunePlugin> (OrvaluneAudioProcessor::Host::other);
    auto* shared = &juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_TRUE (isShared());
    auto second = std::make_unique<OrvalunePlugin> (OrvaluneAudioProcessor::Host::other);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);

    juce::Label label; // follows the default, like every component without a look of its own
    first.reset();
    EXPECT_EQ (&label.getLookAndFeel(), shared);
    second.reset();
    EXPECT_FALSE (isShared());
    EXPECT_EQ (dynamic_cast<AltLookAndFeel*> (&label.getLookAndFeel()), nullptr);
}
