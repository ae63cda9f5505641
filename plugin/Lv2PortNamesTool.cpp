// Build tool: names the LV2 bundle's audio input ports after the speakers of the configuration
// an LV2 instance renders with until the user picks another. JUCE 7.0.5's LV2 helper numbers
// them only ("Audio In 1"), and LV2 has no channel negotiation that could tell a host more.
// The number stays at the front of each name and the port symbols stay as they are, so that
// saved sessions keep their connections. Running it again on a named file changes nothing; a
// file without the numbered ports stops the build.
//   orvalune_lv2_port_names <bundle>/dsp.ttl

#include "layouts/SpeakerLayout.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

using orvalune::SpeakerLayout;

namespace
{
std::string nameLine (int port, const std::string& speaker)
{
    return "lv2:name \"Audio In " + std::to_string (port) + (speaker.empty() ? "" : " (" + speaker + ")") + "\" ;";
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: orvalune_lv2_port_names <dsp.ttl>\n";
        return 2;
    }
    std::ifstream in (argv[1], std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    std::string text = read.str();

    const auto hasPort = [&] (int port)
    {
        const auto name = "lv2:name \"Audio In " + std::to_string (port);
        return text.find (name + "\"") != std::string::npos || text.find (name + " (") != std::string::npos;
    };
    int ports = 0;
    while (hasPort (ports + 1))
        ++ports;
    if (ports == 0)
    {
        std::cerr << argv[1] << ": no audio input port named \"Audio In 1\"\n";
        return 1;
    }

    const auto& layout = SpeakerLayout::get (SpeakerLayout::automaticId (ports, orvalune::Host::other));
    for (int port = 1; port <= ports && port <= layout.numChannels; ++port)
    {
        const auto numbered = nameLine (port, {});
        const auto at = text.find (numbered);
        if (at != std::string::npos)
            text.replace (at, numbered.size(), nameLine (port, std::string (layout.speakerLabel (port - 1))));
    }
    std::ofstream out (argv[1], std::ios::binary | std::ios::trunc);
    out << text;
    return out.good() ? 0 : 1;
}
