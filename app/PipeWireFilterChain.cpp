#include "app/PipeWireFilterChain.h"

#include "app/LayoutNames.h"
#include "layouts/ChannelRouting.h"

namespace orvalune
{
juce::String PipeWireFilterChain::positionOf (juce::AudioChannelSet::ChannelType type)
{
    using T = juce::AudioChannelSet::ChannelType;
    switch (type)
    {
        case T::left: return "FL";
        case T::right: return "FR";
        case T::centre: return "FC";
        case T::LFE: return "LFE";
        case T::LFE2: return "LFE2";
        // The surrounds of 5.1 are the rear pair in PipeWire's 5.1, as in ALSA's and PulseAudio's.
        case T::leftSurround: return "RL";
        case T::rightSurround: return "RR";
        case T::leftSurroundRear: return "RL";
        case T::rightSurroundRear: return "RR";
        case T::leftSurroundSide: return "SL";
        case T::rightSurroundSide: return "SR";
        case T::leftCentre: return "FLC";
        case T::rightCentre: return "FRC";
        case T::centreSurround: return "RC";
        case T::topMiddle: return "TC";
        case T::topFrontLeft: return "TFL";
        case T::topFrontCentre: return "TFC";
        case T::topFrontRight: return "TFR";
        case T::topRearLeft: return "TRL";
        case T::topRearCentre: return "TRC";
        case T::topRearRight: return "TRR";
        case T::topSideLeft: return "TSL";
        case T::topSideRight: return "TSR";
        case T::bottomFrontLeft: return "BLC";
        case T::bottomFrontCentre: return "BC";
        case T::bottomFrontRight: return "BRC";
        default: return {};
    }
}

juce::StringArray PipeWireFilterChain::positionsOf (int layoutId)
{
    const auto* types = ChannelRouting::channelTypesOf (layoutId);
    juce::StringArray positions;
    for (int c = 0; c < SpeakerLayout::get (layoutId).numChannels; ++c)
    {
        const juce::String position = positionOf (types[c]);
        positions.add (position.isNotEmpty() && ! positions.contains (position) ? position : "AUX" + juce::String (c));
    }
    return positions;
}

juce::String PipeWireFilterChain::sinkDescription (int layoutId)
{
    return "Orvalune binaural (" + layoutTag (layoutId) + ")";
}

juce::String PipeWireFilterChain::layoutTag (int layoutId)
{
    const juce::String shortName = LayoutNames::shortNameOf (layoutId);
    return shortName.isNotEmpty() ? shortName : "layout-" + juce::String (layoutId);
}

juce::String PipeWireFilterChain::responseFileName (int layoutId, int channel)
{
    return juce::String (channel + 1).paddedLeft ('0', 2) + "-" + positionsOf (layoutId)[channel] + ".wav";
}

juce::String PipeWireFilterChain::quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

juce::String PipeWireFilterChain::configText (int layoutId, const juce::String& responseFolder)
{
    const auto& layout = SpeakerLayout::get (layoutId);
    const juce::StringArray positions = positionsOf (layoutId);
    const juce::String tag = layoutTag (layoutId);
    const juce::String description = sinkDescription (layoutId);
    const char* ears[] = { "L", "R" };
    constexpr const char* indent = "                    ";

    juce::StringArray nodes, links, inputs, outputs;
    for (int c = 0; c < layout.numChannels; ++c)
    {
        const juce::String input = "in" + juce::String (c + 1);
        nodes.add ("{ type = builtin label = copy name = " + input + " }");
        inputs.add (quoted (input + ":In"));
        const juce::String file = quoted (responseFolder + "/" + responseFileName (layoutId, c));
        for (int ear = 0; ear < 2; ++ear)
        {
            const juce::String convolver = "ear" + juce::String (ears[ear]) + juce::String (c + 1);
            nodes.add ("{ type = builtin label = convolver name = " + convolver + " config = { filename = " + file
                       + " channel = " + juce::String (ear) + " } }");
            links.add ("{ output = " + quoted (input + ":Out") + " input = " + quoted (convolver + ":In") + " }");
        }
    }

    // Per ear, the first mixer sums the first 8 convolvers; each further one takes the previous
    // mixer's sum on its first input and up to 7 more convolvers.
    for (int ear = 0; ear < 2; ++ear)
    {
        juce::String previous;
        int mixers = 0;
        for (int c = 0; c < layout.numChannels;)
        {
            const juce::String mixer = "mix" + juce::String (ears[ear]) + juce::String (++mixers);
            nodes.add ("{ type = builtin label = mixer name = " + mixer + " }");
            int port = 1;
            if (previous.isNotEmpty())
                links.add ("{ output = " + quoted (previous + ":Out") + " input = " + quoted (mixer + ":In " + juce::String (port++)) + " }");
            for (; port <= mixerInputs && c < layout.numChannels; ++port, ++c)
                links.add ("{ output = " + quoted ("ear" + juce::String (ears[ear]) + juce::String (c + 1) + ":Out") + " input = "
                           + quoted (mixer + ":In " + juce::String (port)) + " }");
            previous = mixer;
        }
        outputs.add (quoted (previous + ":Out"));
    }

    juce::String text;
    text << "# " << description << ": a virtual sink for \"" << layout.name << "\" whose output is the\n"
         << "# binaural pair, written by orvalune export. Put it in ~/.config/pipewire/pipewire.conf.d/ and\n"
         << "# restart PipeWire (or in filter-chain.conf.d where a filter-chain service runs; Debian 12 has none).\n"
         << "context.modules = [\n"
         << "    {   name = libpipewire-module-filter-chain\n"
         << "        flags = [ nofail ]\n"
         << "        args = {\n"
         << "            node.description = " << quoted (description) << "\n"
         << "            media.name       = " << quoted (description) << "\n"
         << "            filter.graph = {\n"
         << "                nodes = [\n";
    for (const auto& node : nodes)
        text << indent << node << "\n";
    text << "                ]\n"
         << "                links = [\n";
    for (const auto& link : links)
        text << indent << link << "\n";
    text << "                ]\n"
         << "                inputs  = [ " << inputs.joinIntoString (" ") << " ]\n"
         << "                outputs = [ " << outputs.joinIntoString (" ") << " ]\n"
         << "            }\n"
         << "            capture.props = {\n"
         << "                node.name      = " << quoted ("orvalune-" + tag) << "\n"
         << "                media.class    = Audio/Sink\n"
         << "                audio.channels = " << layout.numChannels << "\n"
         << "                audio.position = [ " << positions.joinIntoString (" ") << " ]\n"
         << "            }\n"
         << "            playback.props = {\n"
         << "                node.name      = " << quoted ("orvalune-" + tag + ".output") << "\n"
         << "                node.passive   = true\n"
         << "                audio.channels = 2\n"
         << "                audio.position = [ FL FR ]\n"
         << "            }\n"
         << "        }\n"
         << "    }\n"
         << "]\n";
    return text;
}
} // namespace orvalune
