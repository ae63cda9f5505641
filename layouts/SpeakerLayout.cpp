#include "layouts/SpeakerLayout.h"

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

using L = SpeakerLayout;
constexpr AutomaticChoice automaticChoices[] = {
    { 2, L::stereo, L::stereo, L::stereo },
    { 4, L::quad, L::quad, L::quad },
    { 6, L::surround51LCR, L::surround51LRLsRs, L::surround51 },
    { 8, L::surround71LCR, L::surround71LRLsRs, L::surround71 },
    { 10, L::surround712LCR, L::surround712, L::surround712 },
    { 12, L::surround714, L::surround714, L::surround714 },
    { 14, L::surround716, L::surround716, L::surround716 },
    { 24, L::surround716, L::surround716, L::surround716 },
};

constexpr std::string_view channelListMark = " - ";
} // namespace

static_assert (SpeakerLayout::surround222LLcC + 1 == SpeakerLayout::count, "one ID per configuration");

std::string_view SpeakerLayout::format() const noexcept
{
    const std::string_view whole (name);
    return whole.substr (0, whole.find (channelListMark));
}

std::string_view SpeakerLayout::speakerLabel (int channel) const noexcept
{
    const std::string_view whole (name);
    const auto mark = whole.find (channelListMark);
    if (mark == std::string_view::npos || channel < 0)
        return {};

    std::string_view rest = whole.substr (mark + channelListMark.size());
    for (int c = 0; c < channel && ! rest.empty(); ++c)
    {
        const auto space = rest.find (' ');
        rest = space == std::string_view::npos ? std::string_view() : rest.substr (space + 1);
    }
    return rest.substr (0, rest.find (' '));
}

const SpeakerLayout& SpeakerLayout::get (int id) noexcept
{
    return layouts[id >= 0 && id < count ? id : 0];
}

bool SpeakerLayout::formatChangesAfter (int id) noexcept
{
    return id >= 0 && id + 1 < count && get (id).format() != get (id + 1).format();
}

int SpeakerLayout::automaticId (int numInputChannels, Host host) noexcept
{
    for (const auto& choice : automaticChoices)
        if (choice.numChannels == numInputChannels)
            return host == Host::proTools ? choice.proTools : host == Host::logic ? choice.logic : choice.other;

    return 0;
}
} // namespace orvalune
