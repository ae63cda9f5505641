#include "layouts/SpeakerLayout.h"
#include "support/ExpectedLayouts.h"

#include <gtest/gtest.h>

#include <string>

using orvalune::SpeakerLayout;
using orvalune::test::expectedLayouts;
using orvalune::test::parseDirections;

// Every configuration against its definition, written out independently of the code's table:
// name, channel count, LFE channels and the direction of every channel. Entries past the
// channel count must have elevation 0, since a configuration change copies all of them.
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

        const auto channels = parseDirections (expected.directions);
        ASSERT_EQ ((int) channels.size(), expected.numChannels) << "the expected row itself";
        for (int c = 0; c < expected.numChannels; ++c)
        {
            const auto& channel = channels[(size_t) c];
            EXPECT_EQ (layout.azimuth[c], (float) channel.azimuth) << "channel " << c << " " << channel.label;
            EXPECT_EQ (layout.elevation[c], (float) channel.elevation) << "channel " << c << " " << channel.label;
        }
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
    using Host = SpeakerLayout::Host;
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
