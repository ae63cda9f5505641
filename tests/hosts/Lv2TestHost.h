#pragma once

// A small LV2 host on lilv, independent of JUCE, for testing the built plug-in bundle the way a
// host application loads it. It provides the URID map and unmap, the options (block lengths,
// sample rate, sequence size) and bounded-block-length features, feeds atom sequences (empty,
// or carrying patch:Set messages and MIDI), saves and restores state through the plug-in's state
// interface, and renders audio in blocks, compensating the latency that the plug-in reports on
// its latency port.

#include "hosts/WavFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvalune::testhost
{
class Lv2TestHost
{
public:
    // Loads the given bundles (the plug-in's and the LV2 core bundle, whose plug-in
    // classes lilv needs to tell a plug-in's class) and finds the plug-in by URI.
    Lv2TestHost (const std::vector<std::string>& bundleDirs, const std::string& pluginUri);
    ~Lv2TestHost();

    Lv2TestHost (const Lv2TestHost&) = delete;
    Lv2TestHost& operator= (const Lv2TestHost&) = delete;

    bool foundPlugin() const noexcept;

    // A parameter the plug-in lists as patch:writable.
    struct Parameter
    {
        std::string uri, label, range, unit;
        float defaultValue = 0, minimum = 0, maximum = 0;
    };

    // What the bundle's description tells a host.
    struct Description
    {
        std::string uri, name, authorName, classUri, revision;
        int minorVersion = -1, microVersion = -1;
        int audioInputs = 0, audioOutputs = 0;
        std::vector<std::string> audioInputNames, audioInputSymbols; // in port order
        int atomInputs = 0, atomOutputs = 0;
        bool midiInput = false, midiOutput = false;
        bool hasLatencyPort = false, hasEnabledPort = false;
        std::vector<std::string> requiredFeatures, extensionData;
        std::vector<Parameter> parameters;
    };
    Description describe() const;

    // One property of a saved state, as the plug-in stored it.
    struct StateProperty
    {
        std::string key, type;
        std::vector<char> value;
        std::uint32_t flags = 0;
    };
    using State = std::vector<StateProperty>;

    struct MidiEvent
    {
        std::int64_t frame = 0; // position in the input, in frames
        std::vector<std::uint8_t> bytes;
    };

    struct RenderOptions
    {
        std::uint32_t blockLength = 512; // maximum block length; the last block may be shorter
        bool enabled = true;             // the lv2:enabled port: false bypasses the plug-in
        State stateToRestore;            // restored after instantiation when not empty
        std::map<std::string, float> parameters; // by label, sent as patch:Set before the first block
        std::vector<MidiEvent> midi;
        bool compensateLatency = true; // drop the reported latency from the start of the output
    };

    struct RenderResult
    {
        bool ok = false;
        std::string error;
        WavData output; // as many frames as the input
        float reportedLatency = -1; // the latency port's value after the first block
        State savedState;           // saved through the state interface after rendering
    };

    // Renders `input` into the plug-in's audio outputs. Input channels go to the first audio
    // inputs; further inputs get silence.
    RenderResult render (const WavData& input, const RenderOptions& options) const;

    // The same with WAV files.
    RenderResult renderFile (const std::string& inputPath, const std::string& outputPath,
                             const RenderOptions& options) const;

private:
    struct World;
    std::unique_ptr<World> world;
};
} // namespace orvalune::testhost
