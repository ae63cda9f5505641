#include "layouts/SpeakerLayout.h"

#include <sstream>

namespace orvalune
{
namespace
{
constexpr int none = SpeakerLayout::noLfe;

// Azimuths clockwise from the front, left negative. Elevations are 0 unless listed: LFE
// channels sit at -15, height channels at 45, VoG at 90 and the bottom row of 22.2 at -25.
const SpeakerLayout layouts[SpeakerLayout::count] = {
    { "Mono", 1, none, none, { 0, 0 }, {} },
    { "Stereo", 2, none, none, { -30, 30 }, {} },
    { "4.0 - L R Ls Rs", 4, none, none, { -45, 45, -135, 135 }, {} },
    { "4.0 - L R Rs Ls", 4, none, none, { -45, 45, 135, -135 }, {} },
    { "5.1 - L R C Lfe Ls Rs", 6, 3, none, { -30, 30, 0, 0, -120, 120 }, { 0, 0, 0, -15 } },
    { "5.1 - L C R Ls Rs Lfe", 6, 5, none, { -30, 0, 30, -120, 120, 0 }, { 0, 0, 0, 0, 0, -15 } },
    { "5.1 - C L R Ls Rs Lfe", 6, 5, none, { 0, -30, 30, -120, 120, 0 }, { 0, 0, 0, 0, 0, -15 } },
    { "5.1 - L R Ls Rs C Lfe", 6, 5, none, { -30, 30, -120, 120, 0, 0 }, { 0, 0, 0, 0, 0, -15 } },
    { "7.1 - L R C Lfe Ls Rs Sl Sr", 8, 3, none, { -30, 30, 0, 0, -135, 135, -90, 90 }, { 0, 0, 0, -15 } },
    { "7.1 - L C R Sl Sr Ls Rs Lfe", 8, 7, none, { -30, 0, 30, -90, 90, -135, 135, 0 }, { 0, 0, 0, 0, 0, 0, 0, -15 } },
    { "7.1 - C L R Sl Sr Ls Rs Lfe", 8, 7, none, { 0, -30, 30, -90, 90, -135, 135, 0 }, { 0, 0, 0, 0, 0, 0, 0, -15 } },
    { "7.1 - L R Ls Rs C Lfe Sl Sr", 8, 5, none, { -30, 30, -135, 135, 0, 0, -90, 90 }, { 0, 0, 0, 0, 0, -15 } },
    { "8.0 - L R C Ls Rs Cs Sl Sr", 8, none, none, { -45, 45, 0, -135, 135, 180, -90, 90 }, {} },
    { "8.0 - L C R Sr Rs Cs Ls Sl", 8, none, none, { -45, 0, 45, 90, 135, 180, -135, -90 }, {} },
    { "8.0 - L R Ls Rs C Cs Sl Sr", 8, none, none, { -45, 45, -135, 135, 0, 180, -90, 90 }, {} },
    { "8.0 - L R C Cs Ls Rs Sl Sr", 8, none, none, { -45, 45, 0, 180, -135, 135, -90, 90 }, {} },
    { "8.0 - L C R Sl Sr Ls Cs Rs", 8, none, none, { -45, 0, 45, -90, 90, -135, 180, 135 }, {} },
    { "5.1.2 - L R C Lfe Ls Rs Tl Tr", 8, 3, none,
      { -30, 30, 0, 0, -120, 120, -30, 30 }, { 0, 0, 0, -15, 0, 0, 45, 45 } },
    { "7.1.2 - L R C Lfe Ls Rs Sl Sr Tl Tr", 10, 3, none,
      { -30, 30, 0, 0, -135, 135, -90, 90, -30, 30 }, { 0, 0, 0, -15, 0, 0, 0, 0, 45, 45 } },
    { "7.1.2 - L C R Sl Sr Ls Rs Lfe Tl Tr", 10, 7, none,
      { -30, 0, 30, -90, 90, -135, 135, 0, -30, 30 }, { 0, 0, 0, 0, 0, 0, 0, -15, 45, 45 } },
    { "5.1.4 - L R C Lfe Ls Rs Tl Tr Tls Trs", 10, 3, none,
      { -30, 30, 0, 0, -120, 120, -30, 30, -120, 120 }, { 0, 0, 0, -15, 0, 0, 45, 45, 45, 45 } },
    { "7.1.4 - L R C Lfe Ls Rs Sl Sr Tl Tr Tls Trs", 12, 3, none,
      { -30, 30, 0, 0, -135, 135, -90, 90, -30, 30, -135, 135 },
      { 0, 0, 0, -15, 0, 0, 0, 0, 45, 45, 45, 45 } },
    { "7.1.4 - L R C Lfe Sl Sr Ls Rs Tl Tr Tls Trs", 12, 3, none,
      { -30, 30, 0, 0, -90, 90, -135, 135, -30, 30, -135, 135 },
      { 0, 0, 0, -15, 0, 0, 0, 0, 45, 45, 45, 45 } },
    { "5.1.6 - L R C Lfe Ls Rs VoG Tl Tc Tr Tls Trs", 12, 3, none,
      { -30, 30, 0, 0, -135, 135, 0, -30, 0, 30, -135, 135 },
      { 0, 0, 0, -15, 0, 0, 90, 45, 45, 45, 45, 45 } },
    { "5.1.6 - L R C Lfe Ls Rs Tl Tc Tr Tls Trs VoG", 12, 3, none,
      { -30, 30, 0, 0, -135, 135, -30, 0, 30, -135, 135, 0 },
      { 0, 0, 0, -15, 0, 0, 45, 45, 45, 45, 45, 90 } },
    { "7.1.6 - L R C Lfe Ls Rs Sl Sr VoG Tl Tc Tr Tls Trs", 14, 3, none,
      { -30, 30, 0, 0, -135, 135, -90, 90, 0, -30, 0, 30, -135, 135 },
      { 0, 0, 0, -15, 0, 0, 0, 0, 90, 45, 45, 45, 45, 45 } },
    { "7.1.6 - L C R Sl Sr Ls Rs Tl Tc Tr Tls Trs VoG Lfe", 14, 13, none,
      { -30, 0, 30, -90, 90, -135, 135, -30, 0, 30, -135, 135, 0, 0 },
      { 0, 0, 0, 0, 0, 0, 0, 45, 45, 45, 45, 45, 90, -15 } },
    { "22.2 - L R C Lfe Ls Rs Lc Rc Cs Lfe2 Sl Sr Tl Tr Tc VoG Tls Trs Tsl Tsr Tcs Bc Bl Br", 24, 3, 9,
      { -60, 60, 0, -15, -135, 135, -30, 30, 180, 15, -90, 90, -30, 30, 0, 0, -135, 135, -90, 90, 180, 0, -45, 45 },
      { 0, 0, 0, -15, 0, 0, 0, 0, 0, -15, 0, 0, 45, 45, 45, 90, 45, 45, 45, 45, 45, -25, -25, -25 } },
    { "22.2 - L R C Lfe Ls Rs Lc Rc Cs Sl Sr VoG Tl Tc Tr Tls Tcs Trs Lfe2 Tsl Tsr Bl Bc Br", 24, 3, 18,
      { -60, 60, 0, -15, -135, 135, -30, 30, 180, -90, 90, 0, -30, 0, 30, -135, 180, 135, 15, -90, 90, -45, 0, 45 },
      { 0, 0, 0, -15, 0, 0, 0, 0, 0, 0, 0, 90, 45, 45, 45, 45, 45, 45, -15, 45, 45, -25, -25, -25 } },
    { "22.2 - L Lc C Rc R Sl Sr Ls Cs Rs Tl Tc Tr Tsl Tsr Tls Tcs Trs Bl Bc Br VoG Lfe Lfe2", 24, 22, 23,
      { -60, -30, 0, 30, 60, -90, 90, -135, 180, 135, -30, 0, 30, -90, 90, -135, 180, 135, -45, 0, 45, 0, -15, 15 },
      { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 45, 45, 45, 45, 45, 45, 45, 45, -25, -25, -25, 90, -15, -15 } },
};

struct AutomaticChoice
{
    int numChannels;
    int proTools;
    int logic;
    int other;
};

constexpr AutomaticChoice automaticChoices[] = {
    { 2, 1, 1, 1 },
    { 4, 2, 2, 2 },
    { 6, 5, 7, 4 },
    { 8, 9, 11, 8 },
    { 10, 19, 18, 18 },
    { 12, 21, 21, 21 },
    { 14, 25, 25, 25 },
    { 24, 25, 25, 25 },
};
} // namespace

std::string SpeakerLayout::channelLabel (int channel) const
{
    const std::string text (name);
    const auto dash = text.find (" - ");
    if (dash == std::string::npos)
        return {};
    std::istringstream words (text.substr (dash + 3));
    std::string word;
    for (int i = 0; i <= channel && words >> word; ++i)
        if (i == channel)
            return word;
    return {};
}

const SpeakerLayout& SpeakerLayout::get (int id) noexcept
{
    return layouts[id >= 0 && id < count ? id : 0];
}

int SpeakerLayout::automaticId (int numInputChannels, Host host) noexcept
{
    for (const auto& choice : automaticChoices)
        if (choice.numChannels == numInputChannels)
            return host == Host::proTools ? choice.proTools : host == Host::logic ? choice.logic : choice.other;

    return 0;
}
} // namespace orvalune
