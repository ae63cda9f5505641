#pragma once

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace orvalune::test
{
// The input configurations as the product defines them, written out by hand in the form they
// are documented in: each channel as "label azimuth" or "label azimuth/elevation", azimuth
// clockwise from the front (left negative). The code's own table is checked against these, so
// they must never be derived from it.
struct ExpectedLayout
{
    int id;
    const char* name;
    int numChannels;
    std::vector<int> lfeChannels;
    const char* directions;
};

// Names a row in test output (instead of a dump of its bytes).
inline void PrintTo (const ExpectedLayout& layout, std::ostream* os)
{
    *os << layout.id << " \"" << layout.name << "\"";
}

struct ExpectedChannel
{
    std::string label;
    int azimuth = 0;
    int elevation = 0;
};

// Splits "L -30, Lfe 0/-15, ..." into channels; an entry without a label (Mono's) gets none.
inline std::vector<ExpectedChannel> parseDirections (const std::string& text)
{
    std::vector<ExpectedChannel> channels;
    std::istringstream entries (text);
    for (std::string entry; std::getline (entries, entry, ',');)
    {
        std::istringstream words (entry);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;)
            tokens.push_back (word);
        if (tokens.empty())
            continue;

        ExpectedChannel channel;
        if (tokens.size() > 1)
            channel.label = tokens.front();
        const std::string& direction = tokens.back();
        const auto slash = direction.find ('/');
        channel.azimuth = std::atoi (direction.substr (0, slash).c_str());
        if (slash != std::string::npos)
            channel.elevation = std::atoi (direction.substr (slash + 1).c_str());
        channels.push_back (channel);
    }
    return channels;
}

inline const std::vector<ExpectedLayout>& expectedLayouts()
{
    static const std::vector<ExpectedLayout> layouts {
        { 0, "Mono", 1, {}, "0" },
        { 1, "Stereo", 2, {}, "left -30, right 30" },
        { 2, "4.0 - L R Ls Rs", 4, {}, "L -45, R 45, Ls -135, Rs 135" },
        { 3, "4.0 - L R Rs Ls", 4, {}, "L -45, R 45, Rs 135, Ls -135" },
        { 4, "5.1 - L R C Lfe Ls Rs", 6, { 3 }, "L -30, R 30, C 0, Lfe 0/-15, Ls -120, Rs 120" },
        { 5, "5.1 - L C R Ls Rs Lfe", 6, { 5 }, "L -30, C 0, R 30, Ls -120, Rs 120, Lfe 0/-15" },
        { 6, "5.1 - C L R Ls Rs Lfe", 6, { 5 }, "C 0, L -30, R 30, Ls -120, Rs 120, Lfe 0/-15" },
        { 7, "5.1 - L R Ls Rs C Lfe", 6, { 5 }, "L -30, R 30, Ls -120, Rs 120, C 0, Lfe 0/-15" },
        { 8, "7.1 - L R C Lfe Ls Rs Sl Sr", 8, { 3 }, "L -30, R 30, C 0, Lfe 0/-15, Ls -135, Rs 135, Sl -90, Sr 90" },
        { 9, "7.1 - L C R Sl Sr Ls Rs Lfe", 8, { 7 }, "L -30, C 0, R 30, Sl -90, Sr 90, Ls -135, Rs 135, Lfe 0/-15" },
        { 10, "7.1 - C L R Sl Sr Ls Rs Lfe", 8, { 7 }, "C 0, L -30, R 30, Sl -90, Sr 90, Ls -135, Rs 135, Lfe 0/-15" },
        { 11, "7.1 - L R Ls Rs C Lfe Sl Sr", 8, { 5 }, "L -30, R 30, Ls -135, Rs 135, C 0, Lfe 0/-15, Sl -90, Sr 90" },
        { 12, "8.0 - L R C Ls Rs Cs Sl Sr", 8, {}, "L -45, R 45, C 0, Ls -135, Rs 135, Cs 180, Sl -90, Sr 90" },
        { 13, "8.0 - L C R Sr Rs Cs Ls Sl", 8, {}, "L -45, C 0, R 45, Sr 90, Rs 135, Cs 180, Ls -135, Sl -90" },
        { 14, "8.0 - L R Ls Rs C Cs Sl Sr", 8, {}, "L -45, R 45, Ls -135, Rs 135, C 0, Cs 180, Sl -90, Sr 90" },
        { 15, "8.0 - L R C Cs Ls Rs Sl Sr", 8, {}, "L -45, R 45, C 0, Cs 180, Ls -135, Rs 135, Sl -90, Sr 90" },
        { 16, "8.0 - L C R Sl Sr Ls Cs Rs", 8, {}, "L -45, C 0, R 45, Sl -90, Sr 90, Ls -135, Cs 180, Rs 135" },
        { 17, "5.1.2 - L R C Lfe Ls Rs Tl Tr", 8, { 3 },
          "L -30, R 30, C 0, Lfe 0/-15, Ls -120, Rs 120, Tl -30/45, Tr 30/45" },
        { 18, "7.1.2 - L R C Lfe Ls Rs Sl Sr Tl Tr", 10, { 3 },
          "L -30, R 30, C 0, Lfe 0/-15, Ls -135, Rs 135, Sl -90, Sr 90, Tl -30/45, Tr 30/45" },
        { 19, "7.1.2 - L C R Sl Sr Ls Rs Lfe Tl Tr", 10, { 7 },
          "L -30, C 0, R 30, Sl -90, Sr 90, Ls -135, Rs 135, Lfe 0/-15, Tl -30/45, Tr 30/45" },
        { 20, "5.1.4 - L R C Lfe Ls Rs Tl Tr Tls Trs", 10, { 3 },
          "L -30, R 30, C 0, Lfe 0/-15, Ls -120, Rs 120, Tl -30/45, Tr 30/45, Tls -120/45, Trs 120/45" },
        { 21, "7.1.4 - L R C Lfe Ls Rs Sl Sr Tl Tr Tls Trs", 12, { 3 },
          "L -30, R 30, C 0, Lfe 0/-15, Ls -135, Rs 135, Sl -90, Sr 90, Tl -30/45, Tr 30/45, Tls -135/45, Trs 135/45" },
        { 22, "7.1.4 - L R C Lfe Sl Sr Ls Rs Tl Tr Tls Trs", 12, { 3 },
          "L -30, R 30, C 0, Lfe 0/-15, Sl -90, Sr 90, Ls -135, Rs 135, Tl -30/45, Tr 30/45, Tls -135/45, Trs 135/45" },
        { 23, "5.1.6 - L R C Lfe Ls Rs VoG Tl Tc Tr Tls Trs", 12, { 3 },
          "L -30, R 30, C 0, Lfe 0/-15, Ls -135, Rs 135, VoG 0/90, Tl -30/45, Tc 0/45, Tr 30/45, Tls -135/45, "
          "Trs 135/45" },
        { 24, "5.1.6 - L R C Lfe Ls Rs Tl Tc Tr Tls Trs VoG", 12, { 3 },
          "L -30, R 30, C 0, Lfe 0/-15, Ls -135, Rs 135, Tl -30/45, Tc 0/45, Tr 30/45, Tls -135/45, Trs 135/45, "
          "VoG 0/90" },
        { 25, "7.1.6 - L R C Lfe Ls Rs Sl Sr VoG Tl Tc Tr Tls Trs", 14, { 3 },
          "L -30, R 30, C 0, Lfe 0/-15, Ls -135, Rs 135, Sl -90, Sr 90, VoG 0/90, Tl -30/45, Tc 0/45, Tr 30/45, "
          "Tls -135/45, Trs 135/45" },
        { 26, "7.1.6 - L C R Sl Sr Ls Rs Tl Tc Tr Tls Trs VoG Lfe", 14, { 13 },
          "L -30, C 0, R 30, Sl -90, Sr 90, Ls -135, Rs 135, Tl -30/45, Tc 0/45, Tr 30/45, Tls -135/45, Trs 135/45, "
          "VoG 0/90, Lfe 0/-15" },
        { 27, "22.2 - L R C Lfe Ls Rs Lc Rc Cs Lfe2 Sl Sr Tl Tr Tc VoG Tls Trs Tsl Tsr Tcs Bc Bl Br", 24, { 3, 9 },
          "L -60, R 60, C 0, Lfe -15/-15, Ls -135, Rs 135, Lc -30, Rc 30, Cs 180, Lfe2 15/-15, Sl -90, Sr 90, "
          "Tl -30/45, Tr 30/45, Tc 0/45, VoG 0/90, Tls -135/45, Trs 135/45, Tsl -90/45, Tsr 90/45, Tcs 180/45, "
          "Bc 0/-25, Bl -45/-25, Br 45/-25" },
        { 28, "22.2 - L R C Lfe Ls Rs Lc Rc Cs Sl Sr VoG Tl Tc Tr Tls Tcs Trs Lfe2 Tsl Tsr Bl Bc Br", 24, { 3, 18 },
          "L -60, R 60, C 0, Lfe -15/-15, Ls -135, Rs 135, Lc -30, Rc 30, Cs 180, Sl -90, Sr 90, VoG 0/90, "
          "Tl -30/45, Tc 0/45, Tr 30/45, Tls -135/45, Tcs 180/45, Trs 135/45, Lfe2 15/-15, Tsl -90/45, Tsr 90/45, "
          "Bl -45/-25, Bc 0/-25, Br 45/-25" },
        { 29, "22.2 - L Lc C Rc R Sl Sr Ls Cs Rs Tl Tc Tr Tsl Tsr Tls Tcs Trs Bl Bc Br VoG Lfe Lfe2", 24, { 22, 23 },
          "L -60, Lc -30, C 0, Rc 30, R 60, Sl -90, Sr 90, Ls -135, Cs 180, Rs 135, Tl -30/45, Tc 0/45, Tr 30/45, "
          "Tsl -90/45, Tsr 90/45, Tls -135/45, Tcs 180/45, Trs 135/45, Bl -45/-25, Bc 0/-25, Br 45/-25, VoG 0/90, "
          "Lfe -15/-15, Lfe2 15/-15" },
    };
    return layouts;
}
} // namespace orvalune::test
