#include "layouts/SpeakerLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

using orvalune::SpeakerLayout;

// Each layout's name lists its channel labels in order: their count must match the channel
// count, the LFE indices must point at the "Lfe" labels, and every label's direction must be
// the one its role implies. This cross-checks the hand-written table against itself.
TEST (SpeakerLayoutTable, NamesChannelCountsAndLfeChannelsAgree)
{
    for (int id = 0; id < SpeakerLayout::count; ++id)
    {
        const auto& layout = SpeakerLayout::get (id);
        std::string name (layout.name);
        std::vector<std::string> labels;
        const auto dash = name.find (" - ");
        if (dash == std::string::npos)
            labels.assign ((size_t) layout.numChannels, "");
        else
        {
            std::istringstream words (name.substr (dash + 3));
            for (std::string label; words >> label;)
                labels.push_back (label);
        }
        ASSERT_EQ ((int) labels.size(), layout.numChannels) << layout.name;

        for (int c = 0; c < layout.numChannels; ++c)
        {
            const auto& label = labels[(size_t) c];
            const bool isLfe = label.rfind ("Lfe", 0) == 0;
            EXPECT_EQ (isLfe, c == layout.lfeChannel1 || c == layout.lfeChannel2) << layout.name << " channel " << c;
            const float el = layout.elevation[c];
            if (isLfe)
                EXPECT_EQ (el, -15.0f);
            else if (label == "VoG")
                EXPECT_EQ (el, 90.0f);
            else if (label[0] == 'T')
                EXPECT_EQ (el, 45.0f) << layout.name << " " << label;
            else if (label[0] == 'B')
                EXPECT_EQ (el, -25.0f) << layout.name << " " << label;
            else
                EXPECT_EQ (el, 0.0f) << layout.name << " " << label;

            const float az = layout.azimuth[c];
            if (label == "C" || label == "Tc" || label == "Bc" || label == "VoG")
                EXPECT_EQ (az, 0.0f) << layout.name << " " << label;
            else if (label.find ("cs") != std::string::npos || label == "Cs")
                EXPECT_EQ (az, 180.0f) << layout.name << " " << label;
            else if (! isLfe && ! label.empty())
            {
                const bool left = label == "L" || label == "Lc" || label[label.size() - 1] == 'l' || label == "Ls"
                                  || label == "Tls" || label == "Tl" || label == "Bl";
                EXPECT_EQ (left, az < 0.0f) << layout.name << " " << label;
            }
        }
        for (int c = layout.numChannels; c < SpeakerLayout::maxChannels; ++c)
            EXPECT_EQ (layout.elevation[c], 0.0f);
    }
}

TEST (SpeakerLayoutTable, SurroundAnglesDifferByFormat)
{
    const struct
    {
        int id;
        int channel;
        float azimuth;
    } cases[] = {
        { 4, 4, -120 }, { 17, 5, 120 }, { 20, 8, -120 }, { 23, 4, -135 }, { 8, 4, -135 },
        { 2, 0, -45 },  { 12, 1, 45 },  { 27, 0, -60 },  { 27, 6, -30 },  { 29, 3, 30 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SpeakerLayout::get (c.id).azimuth[c.channel], c.azimuth) << c.id << " " << c.channel;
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
