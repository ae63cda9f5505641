#include "AppTestSupport.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

using namespace orvalune::apptest;

namespace
{
// The daemon's own configuration: the dummy driver, a null sink, no session manager. The
// exported sink is added as a pipewire.conf.d drop-in, as the README tells users to.
const char* const daemonConfig = R"(context.properties = {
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
]
)";

bool waitFor (const std::function<bool()>& condition, double seconds)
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

bool processAlive (int pid)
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

    bool link (const std::string& output, const std::string& input) const
    {
        return run ("pw-link " + shellQuoted (output) + " " + shellQuoted (input)).has_value();
    }

private:
    juce::File folder;
    std::vector<int> started;
};

bool pipeWireInstalled()
{
    for (const char* program : { "pipewire", "pw-cat", "pw-cli", "pw-dump", "pw-link" })
        if (std::system (("command -v " + std::string (program) + " > /dev/null 2>&1").c_str()) != 0)
            return false;
    return true;
}

int onset (const juce::AudioBuffer<float>& audio, float level)
{
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (std::abs (audio.getSample (c, i)) > level)
                return i;
    return -1;
}

// A real PipeWire loads the exported 22.2 sink (24 channels: chained mixers, every position,
// both LFEs), plays a 24-channel file into it with pw-cat and records its output with pw-cat:
// the recording is the CLI's render, wherever PipeWire's blocks put its start.
TEST (PipeWireSink, PlaysAFileAsTheCliRendersIt)
{
    if (! pipeWireInstalled())
        GTEST_SKIP() << "PipeWire (Debian's pipewire and pipewire-bin) is not installed; scripts/install-deps.sh installs it";

    ScratchDirectory scratch;
    const juce::File runtime = scratch.file ("runtime");
    ASSERT_TRUE (runtime.createDirectory());
    PipeWireDaemon daemon (runtime);

    const std::vector<std::string> options { "--layout", "27", "--lfe-lowpass", "--gain-db", "-3" };
    std::vector<std::string> exportArguments { "export", "pipewire", "sink", "--quiet" };
    exportArguments.insert (exportArguments.end(), options.begin(), options.end());
    const auto exported = scratch.run (exportArguments);
    ASSERT_EQ (exported.exitCode, 0) << exported.err;
    ASSERT_TRUE (scratch.file ("sink/orvalune-22.2.conf").copyFileTo (daemon.dropIns().getChildFile ("orvalune-22.2.conf")));

    // Silence before the signal covers the time the links take to be made one by one, and
    // after it the end of playback.
    constexpr int channels = 24, leadIn = 96000, signal = 24000, leadOut = 48000;
    juce::AudioBuffer<float> input (channels, leadIn + signal + leadOut);
    input.clear();
    const auto burst = noise (channels, signal, 0.1f, 5);
    for (int c = 0; c < channels; ++c)
        input.copyFrom (c, leadIn, burst, c, 0, signal);
    writeAudio (scratch.file ("in.wav"), input, 48000.0, 32);
    std::vector<std::string> renderArguments { "render", "in.wav", "reference.wav", "--bits", "32f", "--quiet" };
    renderArguments.insert (renderArguments.end(), options.begin(), options.end());
    const auto rendered = scratch.run (renderArguments);
    ASSERT_EQ (rendered.exitCode, 0) << rendered.err;

    if (daemon.startDaemon() <= 0 || ! waitFor ([&] { return daemon.run ("pw-dump").has_value(); }, 10.0))
        GTEST_SKIP() << "PipeWire cannot run here: " << daemon.log ("pipewire");

    int sink = -1, sinkOutput = -1;
    ASSERT_TRUE (waitFor ([&] { return (sink = daemon.nodeId ("orvalune-22.2")) >= 0
                                       && (sinkOutput = daemon.nodeId ("orvalune-22.2.output")) >= 0; }, 10.0))
        << "the filter-chain did not create its sink: " << daemon.log ("pipewire");

    const juce::StringArray positions = juce::StringArray::fromTokens (
        "FL FR FC LFE RL RR FLC FRC RC LFE2 SL SR TFL TFR TFC TC TRL TRR TSL TSR TRC BC BLC BRC", false);
    ASSERT_TRUE (daemon.configurePorts (sink, true, positions));
    ASSERT_TRUE (daemon.configurePorts (sinkOutput, false, { "FL", "FR" }));

    const std::string recording = scratch.file ("recording.wav").getFullPathName().toStdString();
    const int recorder = daemon.start ("recorder", "pw-cat --record --rate 48000 --channels 2 --format f32 --target 0 "
                                                   "-P '{ node.name = orvalune-test-recorder }' " + shellQuoted (recording));
    int recorderNode = -1;
    ASSERT_TRUE (waitFor ([&] { return (recorderNode = daemon.nodeId ("orvalune-test-recorder")) >= 0; }, 10.0)) << daemon.log ("recorder");
    ASSERT_TRUE (daemon.configurePorts (recorderNode, true, { "FL", "FR" }));
    for (const char* ear : { "FL", "FR" })
    {
        ASSERT_TRUE (waitFor ([&] { return daemon.hasPort (std::string ("orvalune-test-recorder:input_") + ear, true); }, 10.0));
        ASSERT_TRUE (daemon.link (std::string ("orvalune-22.2.output:output_") + ear, std::string ("orvalune-test-recorder:input_") + ear));
    }

    const int player = daemon.start ("player", "pw-cat --playback --target 0 --channel-map "
                                                   + positions.joinIntoString (",").toStdString()
                                                   + " -P '{ node.name = orvalune-test-player }' "
                                                   + shellQuoted (scratch.file ("in.wav").getFullPathName().toStdString()));
    int playerNode = -1;
    ASSERT_TRUE (waitFor ([&] { return (playerNode = daemon.nodeId ("orvalune-test-player")) >= 0; }, 10.0)) << daemon.log ("player");
    ASSERT_TRUE (daemon.configurePorts (playerNode, false, positions));
    ASSERT_TRUE (waitFor ([&] { return daemon.hasPort ("orvalune-test-player:output_BRC", false); }, 10.0));
    for (const auto& position : positions)
        ASSERT_TRUE (daemon.link ("orvalune-test-player:output_" + position.toStdString(), "orvalune-22.2:playback_" + position.toStdString()))
            << position;

    // The player ends once the file has been played; the recorder then takes the tail.
    const double seconds = (double) input.getNumSamples() / 48000.0;
    ASSERT_TRUE (waitFor ([&] { return ! processAlive (player); }, seconds + 20.0)) << daemon.log ("player");
    const juce::File recordingFile (recording);
    const juce::int64 sizeAtEnd = recordingFile.getSize();
    ASSERT_TRUE (waitFor ([&] { return recordingFile.getSize() > sizeAtEnd + 2 * 4 * 24000; }, 10.0));
    ::kill (recorder, SIGINT); // pw-cat completes the file's header on SIGINT
    ASSERT_TRUE (waitFor ([&] { return ! processAlive (recorder); }, 10.0));

    const Audio reference = readAudio (scratch.file ("reference.wav"));
    const Audio recorded = readAudio (recordingFile);
    ASSERT_EQ (recorded.samples.getNumChannels(), 2);
    float peak = 0.0f;
    for (int ear = 0; ear < 2; ++ear)
        peak = std::max (peak, reference.samples.getMagnitude (ear, 0, reference.samples.getNumSamples()));
    const int referenceStart = onset (reference.samples, 0.01f * peak);
    const int recordedStart = onset (recorded.samples, 0.01f * peak);
    ASSERT_GE (recordedStart, 0) << "nothing was recorded";
    const int shift = recordedStart - referenceStart;
    ASSERT_GE (shift, 0);
    ASSERT_GE (recorded.samples.getNumSamples() - shift, reference.samples.getNumSamples());

    juce::AudioBuffer<float> aligned (2, reference.samples.getNumSamples());
    for (int ear = 0; ear < 2; ++ear)
        aligned.copyFrom (ear, 0, recorded.samples, ear, shift, aligned.getNumSamples());
    const double difference = 20.0 * std::log10 (std::max (1.0e-30, (double) maxDifference (reference.samples, aligned) / peak));
    EXPECT_LT (difference, -100.0);
    RecordProperty ("difference_dB", juce::String (difference, 1).toStdString());
}
} // namespace
