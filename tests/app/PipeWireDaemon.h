#pragma once

#include "AppTestSupport.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <thread>

namespace orvalune::apptest
{
// The daemon's own configuration: the dummy driver, two null sinks, the metadata in which a
// session manager keeps the default sink, and no session manager. The
// exported sink is added as a pipewire.conf.d drop-in, as the README tells users to.
inline const char* const daemonConfig = R"(context.properties = {
    core.daemon = true
    core.name = pipewire-0
    default.clock.rate = 48000
    default.clock.quantum = 1024
    support.dbus = false
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-access }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-spa-node-factory }
]
context.objects = [
    { factory = spa-node-factory
        args = { factory.name = support.node.driver node.name = Dummy-Driver node.group = pipewire.dummy priority.driver = 20000 } }
    { factory = adapter
        args = { factory.name = support.null-audio-sink node.name = orvalune-test-null media.class = Audio/Sink
                 audio.position = [ FL FR ] } }
    { factory = adapter
        args = { factory.name = support.null-audio-sink node.name = orvalune-test-null-2 media.class = Audio/Sink
                 audio.position = [ FL FR ] } }
    { factory = metadata args = { metadata.name = default } }
]
)";

inline bool waitFor (const std::function<bool()>& condition, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return true;
}

inline bool processAlive (int pid)
{
    return pid > 0 && ::kill (pid, 0) == 0;
}

// A PipeWire daemon of the test's own, in a private runtime folder: its clients reach it and
// nothing else, and it goes with everything it started when the test ends.
class PipeWireDaemon
{
public:
    explicit PipeWireDaemon (const juce::File& folderToUse) : folder (folderToUse)
    {
        folder.getChildFile ("config/pipewire.conf.d").createDirectory();
        folder.getChildFile ("config/pipewire.conf").replaceWithText (daemonConfig);
    }

    ~PipeWireDaemon()
    {
        for (int pid : started)
            if (processAlive (pid))
                ::kill (pid, SIGTERM);
    }

    juce::File dropIns() const { return folder.getChildFile ("config/pipewire.conf.d"); }

    // The shell words that put a client on this daemon.
    std::string environment() const
    {
        const std::string runtime = shellQuoted (folder.getFullPathName().toStdString());
        return "env XDG_RUNTIME_DIR=" + runtime + " PIPEWIRE_RUNTIME_DIR=" + runtime + " XDG_CONFIG_HOME="
               + shellQuoted (folder.getChildFile ("home").getFullPathName().toStdString()) + " ";
    }

    // Starts a program in the background; its output goes to `name`.log.
    int start (const std::string& name, const std::string& command, const std::string& extraEnvironment = {})
    {
        const juce::File pidFile = folder.getChildFile (name + ".pid");
        const std::string line = "setsid " + environment() + extraEnvironment + command + " > "
                                 + shellQuoted (folder.getChildFile (name + ".log").getFullPathName().toStdString())
                                 + " 2>&1 < /dev/null & echo $! > " + shellQuoted (pidFile.getFullPathName().toStdString());
        if (std::system (line.c_str()) != 0)
            return -1;
        const int pid = pidFile.loadFileAsString().trim().getIntValue();
        started.push_back (pid);
        return pid;
    }

    int startDaemon()
    {
        return start ("pipewire", "pipewire",
                      "PIPEWIRE_CONFIG_DIR=" + shellQuoted (folder.getChildFile ("config").getFullPathName().toStdString()) + " ");
    }

    std::string log (const std::string& name) const { return readText (folder.getChildFile (name + ".log")); }

    // Runs a client to its end; its standard output, or nothing when it failed.
    std::optional<std::string> run (const std::string& command) const
    {
        const juce::File out = folder.getChildFile ("client.out");
        const std::string line = environment() + "timeout 10 " + command + " > " + shellQuoted (out.getFullPathName().toStdString())
                                 + " 2>&1";
        const int status = std::system (line.c_str());
        const std::string text = readText (out);
        if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            return std::nullopt;
        return text;
    }

    // The id of the node of that name, or -1.
    int nodeId (const std::string& name) const
    {
        const auto dump = run ("pw-dump");
        if (! dump)
            return -1;
        const juce::var objects = juce::JSON::parse (juce::String (*dump));
        if (const auto* array = objects.getArray())
            for (const auto& object : *array)
                if (object["type"].toString().endsWith ("Node") && object["info"]["props"]["node.name"].toString() == juce::String (name))
                    return (int) object["id"];
        return -1;
    }

    // Without a session manager nobody gives stream nodes their ports: this does, one port per
    // channel as a session manager's DSP mode does.
    bool configurePorts (int node, bool input, const juce::StringArray& positions) const
    {
        const juce::String format = "{ \"direction\": \"" + juce::String (input ? "Input" : "Output")
                                    + "\", \"mode\": \"dsp\", \"format\": { \"mediaType\": \"audio\", \"mediaSubtype\": \"raw\", "
                                      "\"format\": \"F32P\", \"rate\": 48000, \"channels\": "
                                    + juce::String (positions.size()) + ", \"position\": [ \"" + positions.joinIntoString ("\", \"")
                                    + "\" ] } }";
        return run ("pw-cli set-param " + std::to_string (node) + " PortConfig " + shellQuoted (format.toStdString())).has_value();
    }

    bool hasPort (const std::string& port, bool input) const
    {
        const auto ports = run (std::string ("pw-link ") + (input ? "-i" : "-o"));
        return ports && juce::StringArray::fromLines (juce::String (*ports)).contains (juce::String (port));
    }

    // The input ports an output port is linked to.
    juce::StringArray linksOf (const std::string& output) const
    {
        juce::StringArray inputs;
        const auto listing = run ("pw-link -l");
        bool under = false;
        for (const auto& line : juce::StringArray::fromLines (juce::String (listing.value_or (""))))
        {
            if (! line.startsWithChar (' '))
                under = line == juce::String (output);
            else if (under && line.trim().startsWith ("|->"))
                inputs.add (line.trim().fromFirstOccurrenceOf ("|->", false, false).trim());
        }
        return inputs;
    }

    bool link (const std::string& output, const std::string& input) const
    {
        return run ("pw-link " + shellQuoted (output) + " " + shellQuoted (input)).has_value();
    }

    // Records the two ears from `outputPrefix` + "FL" and "FR" into `file` with pw-cat; its pid,
    // or -1 with `problem` told.
    int startRecorder (const juce::File& file, const std::string& outputPrefix, std::string& problem)
    {
        const int recorder = start ("recorder", "pw-cat --record --rate 48000 --channels 2 --format f32 --target 0 "
                                                "-P '{ node.name = orvalune-test-recorder }' "
                                                    + shellQuoted (file.getFullPathName().toStdString()));
        int node = -1;
        if (! waitFor ([&] { return (node = nodeId ("orvalune-test-recorder")) >= 0; }, 10.0) || ! configurePorts (node, true, { "FL", "FR" }))
            return problem = "the recorder did not start: " + log ("recorder"), -1;
        for (const char* ear : { "FL", "FR" })
            if (! waitFor ([&] { return hasPort (std::string ("orvalune-test-recorder:input_") + ear, true); }, 10.0)
                || ! link (outputPrefix + ear, std::string ("orvalune-test-recorder:input_") + ear))
                return problem = std::string ("the recorder's ") + ear + " could not be linked", -1;
        return recorder;
    }

    // Plays `file` with pw-cat into `inputPrefix` + each position; its pid, or -1 with
    // `problem` told.
    int startPlayer (const juce::File& file, const juce::StringArray& positions, const std::string& inputPrefix, std::string& problem)
    {
        const int player = start ("player", "pw-cat --playback --target 0 --channel-map " + positions.joinIntoString (",").toStdString()
                                                + " -P '{ node.name = orvalune-test-player }' "
                                                + shellQuoted (file.getFullPathName().toStdString()));
        int node = -1;
        if (! waitFor ([&] { return (node = nodeId ("orvalune-test-player")) >= 0; }, 10.0) || ! configurePorts (node, false, positions)
            || ! waitFor ([&] { return hasPort ("orvalune-test-player:output_" + positions[positions.size() - 1].toStdString(), false); }, 10.0))
            return problem = "the player did not start: " + log ("player"), -1;
        for (const auto& position : positions)
            if (! link ("orvalune-test-player:output_" + position.toStdString(), inputPrefix + position.toStdString()))
                return problem = "the player's " + position.toStdString() + " could not be linked", -1;
        return player;
    }

    // Waits for the player to end, lets the recorder take `tail` more samples of two floats and
    // stops it so that pw-cat completes the file's header.
    bool finishRecording (int player, int recorder, const juce::File& recording, double playSeconds, int tail) const
    {
        if (! waitFor ([&] { return ! processAlive (player); }, playSeconds + 20.0))
            return false;
        const juce::int64 sizeAtEnd = recording.getSize();
        if (! waitFor ([&] { return recording.getSize() > sizeAtEnd + 2 * 4 * tail; }, 10.0))
            return false;
        ::kill (recorder, SIGINT);
        return waitFor ([&] { return ! processAlive (recorder); }, 10.0);
    }

private:
    juce::File folder;
    std::vector<int> started;
};

// The first sample of any channel beyond `level`, or -1.
inline int onset (const juce::AudioBuffer<float>& audio, float level)
{
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (std::abs (audio.getSample (c, i)) > level)
                return i;
    return -1;
}

// How far a recording lies from the reference, in dB below the reference's peak, once the
// recording is moved so that their onsets meet (wherever PipeWire's blocks put its start);
// `excluded` are ranges of reference samples left out. Nothing (with `problem` told) when the
// recording is silent, early or too short.
inline std::optional<double> alignedDifference (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& recorded,
                                                std::string& problem, const std::vector<juce::Range<int>>& excluded = {})
{
    float peak = 0.0f;
    for (int ear = 0; ear < 2; ++ear)
        peak = std::max (peak, reference.getMagnitude (ear, 0, reference.getNumSamples()));
    const int recordedStart = onset (recorded, 0.01f * peak);
    const int shift = recordedStart - onset (reference, 0.01f * peak);
    if (recordedStart < 0 || shift < 0 || recorded.getNumSamples() - shift < reference.getNumSamples())
        return problem = "the recording is silent, early or short (shift " + std::to_string (shift) + ")", std::nullopt;

    juce::AudioBuffer<float> aligned (2, reference.getNumSamples());
    for (int ear = 0; ear < 2; ++ear)
        aligned.copyFrom (ear, 0, recorded, ear, shift, aligned.getNumSamples());
    juce::AudioBuffer<float> expected (reference);
    for (const auto& range : excluded)
        for (int ear = 0; ear < 2; ++ear)
        {
            aligned.clear (ear, range.getStart(), range.getLength());
            expected.clear (ear, range.getStart(), range.getLength());
        }
    return 20.0 * std::log10 (std::max (1.0e-30, (double) maxDifference (expected, aligned) / peak));
}

inline bool pipeWireInstalled()
{
    for (const char* program : { "pipewire", "pw-cat", "pw-cli", "pw-dump", "pw-link" })
        if (std::system (("command -v " + std::string (program) + " > /dev/null 2>&1").c_str()) != 0)
            return false;
    return true;
}
} // namespace orvalune::apptest
