#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvalune
{
// A PipeWire filter-chain configuration for a virtual sink that renders a configuration's
// channels binaurally: one copy node per channel feeding a convolver per ear, and a chain of
// mixers per ear summing them. It uses only what PipeWire 0.3.65 (Debian 12) offers: the
// builtin copy, convolver (filename and channel keys) and mixer nodes, at most 8 inputs per
// mixer.
class PipeWireFilterChain
{
public:
    static constexpr int mixerInputs = 8;

    // PipeWire's position for a channel type, or an empty string when it has none.
    static juce::String positionOf (juce::AudioChannelSet::ChannelType type);

    // The positions of a configuration's channels in its channel order, matched by channel type
    // as the VST3 path matches them; a channel without a position gets AUX<channel index>.
    static juce::StringArray positionsOf (int layoutId);

    // "7.1" or, for a configuration its format's short name does not name, "layout-13".
    static juce::String layoutTag (int layoutId);

    // What the desktop shows for the sink: "Orvalune binaural (7.1)".
    static juce::String sinkDescription (int layoutId);

    static juce::String configFileName (int layoutId) { return "orvalune-" + layoutTag (layoutId) + ".conf"; }
    // The stereo file holding a channel's responses, left ear first: "01-FL.wav".
    static juce::String responseFileName (int layoutId, int channel);

    // The configuration text; the response files are read from `responseFolder`, an absolute
    // path without control characters.
    static juce::String configText (int layoutId, const juce::String& responseFolder);

private:
    static juce::String quoted (const juce::String& text);
};
} // namespace orvalune
