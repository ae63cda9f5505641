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
