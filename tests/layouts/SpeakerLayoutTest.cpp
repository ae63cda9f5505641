#include "layouts/SpeakerLayout.h"
#include "support/ExpectedLayouts.h"

#include <gtest/gtest.h>

#include <string>

using orvalune::SpeakerLayout;
using orvalune::test::expectedLayouts;
using orvalune::test::parseDirections;

// Every configuration against its definition, written out independently of the code's table:
// name, format, speaker labels, channel count and LFE channels (the processor's direction test
// renders every channel at its direction). Entries past the channel count must have elevation
// 0, since a configuration change copies all of them.
TEST (SpeakerLayoutTable, EveryConfigurationMatchesItsDefinition)
{
    ASSERT_EQ ((int) expectedLayouts().size(), SpeakerLayout::count);
    for (const auto& expected : expectedLayouts())
    {
        SCOPED_TRACE (std::to_string (expected.id) + " " + expected.name);
        const auto& layout = SpeakerLayout::get (expected.id);
        EXPECT_STREQ (layout.name, expected.name);
        EXPECT_EQ (layout.numChannels, expected.numChannels);

        const auto& lfe = expected.lfeChannels;
        EXPECT_EQ (layout.lfeChannel1, lfe.size() > 0 ? lfe[0] : SpeakerLayout::noLfe);
        EXPECT_EQ (layout.lfeChannel2, lfe.size() > 1 ? lfe[1] : SpeakerLayout::noLfe);

        // Mono and Stereo name no channels; the labels of their definitions are not in the name.
        const std::string name (expected.name);
        const auto mark = name.find (" - ");
        EXPECT_EQ (layout.format(), name.substr (0, mark));
        const auto channels = parseDirections (expected.directions);
        ASSERT_EQ ((int) channels.size(), expected.numChannels) << "the expected row itself";
        for (int c = 0; c < expected.numChannels; ++c)
            EXPECT_EQ (layout.speakerLabel (c), mark == std::string::npos ? "" : channels[(size_t) c].label) << c;
        EXPECT_EQ (layout.speakerLabel (expected.numChannels), "");

        for (int c = expected.numChannels; c < SpeakerLayout::maxChannels; ++c)
            EXPECT_EQ (layout.elevation[c], 0.0f) << "channel " << c;
    }
}

TEST (SpeakerLayoutTable, OutOfRangeIdsGiveMono)
{
    for (int id : { -1, -100, 30, 57 })
        EXPECT_STREQ (SpeakerLayout::get (id).name, "Mono");
}

TEST (SpeakerLayoutTable, AutomaticChoiceCoversEveryChannelCount)
{
    using orvalune::Host;
    for (int channels = 0; channels <= 30; ++channels)
    {
        const int other = SpeakerLayout::automaticId (channels, Host::other);
        const bool known = channels == 2 || channels == 4 || channels == 6 || channels == 8 || channels == 10
                           || channels == 12 || channels == 14 || channels == 24;
        if (! known)
            EXPECT_EQ (other, 0) << channels;
        else
            EXPECT_EQ (SpeakerLayout::get (other).numChannels, channels == 24 ? 14 : channels);
    }
    EXPECT_EQ (SpeakerLayout::automaticId (8, Host::logic), 11);
    EXPECT_EQ (SpeakerLayout::automaticId (8, Host::proTools), 9);
    EXPECT_EQ (SpeakerLayout::automaticId (10, Host::logic), 18);
    EXPECT_EQ (SpeakerLayout::automaticId (6, Host::logic), 7);
}
