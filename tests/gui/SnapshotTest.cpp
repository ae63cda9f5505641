#include "gui/WindowPictures.h"
#include "support/EditorScenes.h"

#include <gtest/gtest.h>

using namespace orvalune::test;

namespace
{
// Anti-aliasing may shift by a level or two between library versions; a changed drawing moves
// whole shapes and shows up far above this.
constexpr int maxChannelDifference = 24;
constexpr double maxMeanDifference = 0.5;

struct Difference
{
    int largest = 0;
    double mean = 0.0;
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference difference;
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (int d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(), p.getAlpha() - q.getAlpha() })
            {
                difference.largest = juce::jmax (difference.largest, std::abs (d));
                sum += std::abs (d);
            }
        }
    difference.mean = sum / (4.0 * a.getWidth() * a.getHeight());
    return difference;
}
} // namespace

TEST (Snapshot, EveryScenePaintsAsItsReference)
{
    auto plugin = makePlugin();
    const juce::File references (ORVALUNE_SNAPSHOT_REFERENCES);
    for (const auto& scene : scenes)
    {
        auto editor = showScene (*plugin, scene);
        for (int percent : { 100, 200 })
        {
            const auto name = juce::String (scene.name) + "-" + juce::String (percent) + ".png";
            SCOPED_TRACE (name);
            const auto reference = juce::ImageFileFormat::loadFrom (references.getChildFile (name));
            ASSERT_TRUE (reference.isValid()) << "no reference; scripts/update-snapshots.sh makes them";
            const auto painted = snapshot (*editor, (float) percent / 100.0f);
            ASSERT_EQ (painted.getBounds(), reference.getBounds());
            const auto difference = compare (painted, reference);
            EXPECT_LE (difference.largest, maxChannelDifference);
            EXPECT_LE (difference.mean, maxMeanDifference);
        }
    }
}

// The scenes differ where they should, so the comparison above can tell them apart.
TEST (Snapshot, SignalSoloAboutAndOptionsEachChangeThePicture)
{
    auto plugin = makePlugin();
    std::vector<juce::Image> pictures;
    for (const auto& scene : scenes)
        pictures.push_back (snapshot (*showScene (*plugin, scene), 1.0f));
    for (size_t i = 1; i < pictures.size(); ++i)
        EXPECT_GT (compare (pictures[0], pictures[i]).largest, 3 * maxChannelDifference) << scenes[i].name;
    EXPECT_GT (compare (pictures[1], pictures[2]).largest, 3 * maxChannelDifference);
}

namespace
{
// What an area holds beyond what half its resolution can carry: the mean brightness lost when it
// is shrunk to half and enlarged again. A picture enlarged from half size loses next to nothing.
double finerDetail (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto part = image.getClippedImage (area).createCopy();
    const auto blurred = part.rescaled (area.getWidth() / 2, area.getHeight() / 2, juce::Graphics::highResamplingQuality)
                             .rescaled (area.getWidth(), area.getHeight(), juce::Graphics::highResamplingQuality);
    double sum = 0.0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            sum += std::abs (part.getPixelAt (x, y).getPerceivedBrightness() - blurred.getPixelAt (x, y).getPerceivedBrightness());
    return sum / (double) (area.getWidth() * area.getHeight());
}
} // namespace

TEST (Snapshot, At200PercentEveryPictureIsDrawnAtThatScale)
{
    auto plugin = makePlugin();
    auto editor = showScene (*plugin, scenes[1]);
    const auto sharp = snapshot (*editor, 2.0f);
    const auto enlarged = snapshot (*editor, 1.0f).rescaled (sharp.getWidth(), sharp.getHeight(), juce::Graphics::highResamplingQuality);

    struct Area
    {
        const char* what;
        juce::Rectangle<int> bounds; // at 100 %
    };
    const Area areas[] = {
        { "header", { 0, 0, 230, 30 } },
        { "fader scale", { 40, 100, 22, 220 } },
        { "listener", { 250, 200, 64, 118 } },
        { "left icons", { 90, 150, 120, 110 } },
        { "upper ring", { 110, 66, 340, 56 } },
        { "gear", { 536, 7, 18, 18 } },
    };
    for (const auto& area : areas)
    {
        SCOPED_TRACE (area.what);
        const auto bounds = area.bounds * 2;
        EXPECT_GT (finerDetail (sharp, bounds), 2.0 * finerDetail (enlarged, bounds));
    }
}

// A window the user made twice as large shows what the window shows on a screen of twice the
// pixel density.
TEST (Snapshot, AWindowResizedTo200PercentLooksAsTheWindowAt200Percent)
{
    auto plugin = makePlugin();
    auto editor = showScene (*plugin, scenes[2]);
    const auto onDenseScreen = snapshot (*editor, 2.0f);
    editor->setSize (1150, 800);
    const auto resized = snapshot (*editor, 1.0f);
    ASSERT_EQ (resized.getBounds(), onDenseScreen.getBounds());
    const auto difference = compare (resized, onDenseScreen);
    EXPECT_LE (difference.largest, maxChannelDifference);
    EXPECT_LE (difference.mean, maxMeanDifference);
}

// Where a panel stands the window shows the panel over the bare room: neither the listener nor
// a speaker of the 22.2 layout shows through behind its texts.
TEST (Snapshot, NothingOfTheRoomShowsThroughThePanels)
{
    struct Panel
    {
        int scene;
        juce::Rectangle<int> area;
    };
    const Panel panels[] = { { 4, { 0, 30, 575, 370 } }, { 3, { 171, 50, 220, 280 } } };
    for (const auto& panel : panels)
    {
        SCOPED_TRACE (scenes[panel.scene].name);
        auto plugin = makePlugin();
        auto editor = showScene (*plugin, scenes[panel.scene]);
        const auto shown = snapshot (*editor, 1.0f).getClippedImage (panel.area);

        juce::Image expected = WindowPictures::room (1.0f).convertedToFormat (juce::Image::ARGB);
        {
            juce::Graphics g (expected);
            for (auto* child : editor->getChildren())
                if ((dynamic_cast<OptionGUI*> (child) != nullptr || dynamic_cast<WelcomeGUI*> (child) != nullptr) && child->isVisible())
                    child->paintEntireComponent (g, false);
        }
        EXPECT_EQ (compare (shown, expected.getClippedImage (panel.area)).largest, 0);
    }
}
