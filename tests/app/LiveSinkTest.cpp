#include "PipeWireDaemon.h"

#include <cstring>

using namespace orvalune::apptest;

namespace
{
// ThreadSanitizer's build of the sink runs several times slower, too slow for PipeWire's
// deadlines at small quanta: those tests are the release tree's.
#if defined(__SANITIZE_THREAD__)
constexpr bool slowBuild = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool slowBuild = true;
#else
constexpr bool slowBuild = false;
#endif
#else
constexpr bool slowBuild = false;
#endif

const juce::StringArray positions71 = juce::StringArray::fromTokens ("FL FR FC LFE RL RR SL SR", false);
const std::string sinkNode = "orvalune-sink-7.1";

// An OSC message of three floats, as a head tracker sends /orvalune/ypr.
juce::MemoryBlock oscMessage (const std::string& address, std::initializer_list<float> values)
{
    juce::MemoryOutputStream out;
    const auto padded = [&out] (const std::string& text)
    {
        out.write (text.data(), text.size());
        for (size_t i = text.size(); i < (text.size() / 4 + 1) * 4; ++i)
            out.writeByte (0);
    };
    padded (address);
    padded ("," + std::string (values.size(), 'f'));
    for (float value : values)
    {
        juce::uint32 bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        out.writeIntBigEndian ((int) bits);
    }
    return out.getMemoryBlock();
}

void sendOsc (int port, const juce::MemoryBlock& message)
{
    juce::DatagramSocket socket;
    socket.write ("127.0.0.1", port, message.getData(), (int) message.getSize());
}

// A UDP port nobody holds now, chosen by the system: tests that run side by side never share
// one, as a fixed number would make them.
int freeUdpPort()
{
    juce::DatagramSocket probe;
    return probe.bindToPort (0, "127.0.0.1") ? probe.getBoundPort() : -1;
}

// `orvalune sink` on a headless PipeWire of the test's own, fed by pw-cat and recorded by pw-cat,
// against `orvalune render` of the same 7.1 file.
class LiveSink : public ::testing::Test
{
protected:
    // Silence before the signal lets the links be made and the processor's glides settle;
    // after it, the filter tail plays out.
    static constexpr int leadIn = 96000, signalLength = 48000, leadOut = 48000;

    void SetUp() override
    {
        if (! pipeWireInstalled())
            GTEST_SKIP() << "PipeWire (Debian's pipewire and pipewire-bin) is not installed; scripts/install-deps.sh installs it";
        ASSERT_TRUE (scratch.file ("runtime").createDirectory());
        daemon = std::make_unique<PipeWireDaemon> (scratch.file ("runtime"));

        juce::AudioBuffer<float> input (positions71.size(), leadIn + signalLength + leadOut);
        input.clear();
        const auto burst = noise (positions71.size(), signalLength, 0.1f, 7);
        for (int c = 0; c < positions71.size(); ++c)
            input.copyFrom (c, leadIn, burst, c, 0, signalLength);
        writeAudio (scratch.file ("in.wav"), input, 48000.0, 32);
        inputSeconds = input.getNumSamples() / 48000.0;

        if (daemon->startDaemon() <= 0 || ! waitFor ([&] { return daemon->run ("pw-dump").has_value(); }, 10.0))
            GTEST_SKIP() << "PipeWire cannot run here: " << daemon->log ("pipewire");
    }

    void TearDown() override
    {
        if (processAlive (sink))
            ::kill (sink, SIGKILL);
    }

    juce::AudioBuffer<float> render (const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments { "render", "in.wav", "reference.wav", "--bits", "32f", "--quiet" };
        arguments.insert (arguments.end(), options.begin(), options.end());
        const auto rendered = scratch.run (arguments);
        EXPECT_EQ (rendered.exitCode, 0) << rendered.err;
        return readAudio (scratch.file ("reference.wav")).samples;
    }

    // Starts the sink through a shell that keeps its exit status in sink.rc.
    bool startSink (const std::string& options = {})
    {
        const juce::File pidFile = scratch.file ("sink.pid");
        const std::string script = shellQuoted (ORVALUNE_EXECUTABLE) + " sink " + options + " & echo $! > "
                                   + shellQuoted (pidFile.getFullPathName().toStdString()) + "; wait $!; echo $? > "
                                   + shellQuoted (scratch.file ("sink.rc").getFullPathName().toStdString());
        daemon->start ("sink", "sh -c " + shellQuoted (script));
        if (! waitFor ([&] { return (sink = pidFile.loadFileAsString().trim().getIntValue()) > 0; }, 10.0))
            return false;
        return waitFor ([&] { return daemon->hasPort (sinkNode + ":output_FR", false) && daemon->hasPort (sinkNode + ":playback_SR", true); },
                        10.0);
    }

    std::optional<int> sinkExitCode() const
    {
        const juce::File rc = scratch.file ("sink.rc");
        if (! rc.existsAsFile() || rc.loadFileAsString().trim().isEmpty())
            return std::nullopt;
        return rc.loadFileAsString().trim().getIntValue();
    }

    // Plays in.wav into the sink and records its ears; `whilePlaying` runs once the player runs.
    juce::AudioBuffer<float> playAndRecord (const std::function<void()>& whilePlaying = {})
    {
        const juce::File recording = scratch.file ("recording.wav");
        std::string problem;
        const int recorder = daemon->startRecorder (recording, sinkNode + ":output_", problem);
        EXPECT_GT (recorder, 0) << problem;
        const int player = daemon->startPlayer (scratch.file ("in.wav"), positions71, sinkNode + ":playback_", problem);
        EXPECT_GT (player, 0) << problem;
        if (recorder <= 0 || player <= 0)
            return {};
        if (whilePlaying)
            whilePlaying();
        EXPECT_TRUE (daemon->finishRecording (player, recorder, recording, inputSeconds, 48000)) << daemon->log ("player");
        return readAudio (recording).samples;
    }

    void forceQuantum (int quantum) const
    {
        EXPECT_TRUE (daemon->run ("pw-metadata -n settings 0 clock.force-quantum " + std::to_string (quantum)).has_value());
    }

    static void expectSameAs (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& recorded)
    {
        std::string problem;
        const auto difference = alignedDifference (reference, recorded, problem);
        ASSERT_TRUE (difference.has_value()) << problem;
        EXPECT_LT (*difference, -90.0);
        ::testing::Test::RecordProperty ("difference_dB", juce::String (*difference, 1).toStdString());
    }

    ScratchDirectory scratch;
    std::unique_ptr<PipeWireDaemon> daemon;
    double inputSeconds = 0.0;
    int sink = -1;
};

// The burst of the recording cut into pieces, each aligned with the reference on its own: how
// often the lag between them changes, and how many pieces do not match the reference to
// -90 dB below its peak at their best lag (those in which the lag changes, at least).
struct PiecewiseComparison
{
    int pieces = 0;
    int lagChanges = 0;
    int mismatches = 0;
};

PiecewiseComparison comparePiecewise (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& recorded, int burstLength)
{
    constexpr int piece = 1024, maxLagChange = 2048, probe = 32;
    const float peak = std::max (reference.getMagnitude (0, 0, reference.getNumSamples()), reference.getMagnitude (1, 0, reference.getNumSamples()));
    const int first = onset (reference, 0.01f * peak);
    int lag = onset (recorded, 0.01f * peak) - first;

    PiecewiseComparison result;
    for (int start = first; start + piece <= first + burstLength; start += piece)
    {
        const auto error = [&] (int candidate, int length)
        {
            float worst = 0.0f;
            for (int ear = 0; ear < 2; ++ear)
                for (int i = 0; i < length; ++i)
                {
                    const int at = start + candidate + i;
                    const float sample = at >= 0 && at < recorded.getNumSamples() ? recorded.getSample (ear, at) : 0.0f;
                    worst = std::max (worst, std::abs (sample - reference.getSample (ear, start + i)));
                }
            return worst;
        };
        // The lag that fits the piece's first samples best, near the last one.
        int best = lag;
        for (int candidate = lag - maxLagChange; candidate <= lag + maxLagChange; ++candidate)
            if (error (candidate, probe) < error (best, probe))
                best = candidate;

        ++result.pieces;
        result.lagChanges += best != lag ? 1 : 0;
        result.mismatches += error (best, piece) > peak * 3.2e-5f ? 1 : 0; // -90 dB
        lag = best;
    }
    return result;
}

class LiveSinkQuantum : public LiveSink, public ::testing::WithParamInterface<int>
{
};

// Whatever block size PipeWire runs at, the live sink hears what the offline renderer hears.
// At 1024 the recording is the render throughout. At 128 (2.7 ms a cycle) pw-cat's recorder,
// which runs on PipeWire's main loop rather than its real-time thread, loses whole quanta
// when the machine is busy; every piece between those losses is still the render.
TEST_P (LiveSinkQuantum, PlaysAsTheCliRenders)
{
    const int quantum = GetParam();
    if (slowBuild && quantum < 1024)
        GTEST_SKIP() << "a quantum of " << quantum << " is too short for this sanitizer's build";
    const auto reference = render ({ "--layout", "7.1" });
    forceQuantum (quantum);
    ASSERT_TRUE (startSink()) << daemon->log ("sink");
    const auto recorded = playAndRecord();
    EXPECT_NE (daemon->log ("sink").find ("quantum " + std::to_string (quantum)), std::string::npos) << daemon->log ("sink");
    if (quantum >= 1024)
        expectSameAs (reference, recorded);

    if (quantum >= 1024)
        return;

    // A processor fault shows in every piece; lost quanta in one piece each.
    const auto comparison = comparePiecewise (reference, recorded, signalLength);
    EXPECT_LT (comparison.mismatches, comparison.pieces / 2);
    RecordProperty ("lag_changes", comparison.lagChanges);
    RecordProperty ("mismatched_pieces", comparison.mismatches);
}

INSTANTIATE_TEST_SUITE_P (Quanta, LiveSinkQuantum, ::testing::Values (1024, 128));

// A head tracker's yaw received before playing turns the scene as --yaw does for a render.
TEST_F (LiveSink, TurnsTheHeadByOsc)
{
    const auto reference = render ({ "--layout", "7.1", "--yaw", "90" });
    const int oscPort = freeUdpPort();
    ASSERT_GE (oscPort, 1024);
    ASSERT_TRUE (startSink ("--osc-port " + std::to_string (oscPort))) << daemon->log ("sink");
    sendOsc (oscPort, oscMessage ("/orvalune/ypr", { 90.0f, 0.0f, 0.0f }));
    expectSameAs (reference, playAndRecord());
}

// The graph's rate changes: the sink makes its filters for the new rate and plays on.
TEST_F (LiveSink, FollowsTheGraphRate)
{
    ASSERT_TRUE (daemon->configurePorts (daemon->nodeId ("orvalune-test-null"), true, { "FL", "FR" }));
    ASSERT_TRUE (startSink ("--target orvalune-test-null")) << daemon->log ("sink");
    ASSERT_TRUE (waitFor ([&] { return daemon->log ("sink").find ("48000 Hz, quantum") != std::string::npos; }, 5.0)) << daemon->log ("sink");
    ASSERT_TRUE (daemon->run ("pw-metadata -n settings 0 clock.force-rate 44100").has_value());
    EXPECT_TRUE (waitFor ([&] { return daemon->log ("sink").find ("the graph now runs at 44100 Hz: filters made for it") != std::string::npos
                                       && daemon->log ("sink").find ("44100 Hz, quantum") != std::string::npos; },
                          5.0))
        << daemon->log ("sink");
    EXPECT_TRUE (processAlive (sink));
}

// Another program on the OSC port: the sink says so and plays on without head tracking.
TEST_F (LiveSink, RunsWithoutOscWhenThePortIsTaken)
{
    juce::DatagramSocket holder;
    ASSERT_TRUE (holder.bindToPort (0, "127.0.0.1"));
    const int oscPort = holder.getBoundPort();
    ASSERT_TRUE (startSink ("--osc-port " + std::to_string (oscPort))) << daemon->log ("sink");
    EXPECT_NE (daemon->log ("sink").find ("OSC port " + std::to_string (oscPort) + " is in use: the sink runs without OSC head tracking"),
               std::string::npos)
        << daemon->log ("sink");
    EXPECT_TRUE (processAlive (sink));
}

// The quantum changes under the sink while it plays. pw-cat's streams buffer a quantum, so the
// recording runs late by the difference while the quantum is small; apart from the two switch
// points, every piece of it is still the render.
TEST_F (LiveSink, FollowsTheQuantumWhilePlaying)
{
    if (slowBuild)
        GTEST_SKIP() << "a quantum of 256 is too short for this sanitizer's build";
    const auto reference = render ({ "--layout", "7.1" });
    forceQuantum (1024);
    ASSERT_TRUE (startSink()) << daemon->log ("sink");
    const auto recorded = playAndRecord ([this]
                                         {
                                             // Into the burst, which starts two seconds in.
                                             std::this_thread::sleep_for (std::chrono::milliseconds (2100));
                                             forceQuantum (256);
                                             std::this_thread::sleep_for (std::chrono::milliseconds (400));
                                             forceQuantum (1024);
                                         });
    const auto comparison = comparePiecewise (reference, recorded, signalLength);
    EXPECT_LE (comparison.lagChanges, 2);
    EXPECT_LE (comparison.mismatches, 2);
    EXPECT_NE (daemon->log ("sink").find ("quantum 256"), std::string::npos) << daemon->log ("sink");
}

// The latency the player's ports see downstream, in samples: what it delays pictures by.
int playbackLatency (const PipeWireDaemon& daemon)
{
    const juce::var objects = juce::JSON::parse (juce::String (daemon.run ("pw-dump").value_or ("")));
    if (const auto* array = objects.getArray())
        for (const auto& object : *array)
            if (object["type"].toString().endsWith ("Port") && object["info"]["props"]["port.alias"].toString().startsWith ("orvalune-test-player:"))
                if (const auto* latencies = object["info"]["params"]["Latency"].getArray())
                    for (const auto& latency : *latencies)
                        if (latency["direction"].toString() == "Input")
                            return (int) latency["minRate"];
    return -1;
}

// While playing, the player is told the engine's latency and `sink --status` shows the sink at
// work; on SIGTERM the sink exits 0 within a second, its node leaves the graph and --status
// finds no sink. (The player then waits for a session manager to move it to another output;
// this graph has none.)
TEST_F (LiveSink, ReportsItselfAndStopsCleanlyOnSigterm)
{
    ASSERT_TRUE (startSink ("--gain-db -6")) << daemon->log ("sink");
    std::string problem;
    const int player = daemon->startPlayer (scratch.file ("in.wav"), positions71, sinkNode + ":playback_", problem);
    ASSERT_GT (player, 0) << problem;
    EXPECT_TRUE (waitFor ([&] { return playbackLatency (*daemon) == 512; }, 5.0)) << playbackLatency (*daemon);

    const std::string status = shellQuoted (ORVALUNE_EXECUTABLE) + " sink --status";
    std::string shown;
    EXPECT_TRUE (waitFor ([&] { return (shown = daemon->run (status).value_or ("")).find ("48000 Hz, quantum ") != std::string::npos; }, 5.0)) << shown;
    for (const char* item : { "node orvalune-sink-7.1", "Orvalune binaural (7.1)", "7.1", "built-in", "gain -6.0 dB", "head fixed", "xruns", "clipped" })
        EXPECT_NE (shown.find (item), std::string::npos) << item << " in " << shown;

    ASSERT_EQ (::kill (sink, SIGTERM), 0);
    EXPECT_TRUE (waitFor ([&] { return sinkExitCode().has_value(); }, 1.0));
    EXPECT_EQ (sinkExitCode(), 0) << daemon->log ("sink");
    EXPECT_EQ (daemon->nodeId (sinkNode), -1);
    EXPECT_FALSE (daemon->run (status).has_value());
}

// The ears go to the session's default sink and follow it when it changes; --target names
// the output instead.
TEST_F (LiveSink, LinksItsEarsToTheDefaultSinkOrTheTarget)
{
    const auto setDefault = [this] (const std::string& node)
    {
        return daemon->run ("pw-metadata -n default 0 default.audio.sink " + shellQuoted ("{ \"name\": \"" + node + "\" }")).has_value();
    };
    const auto earsGoTo = [this] (const std::string& node)
    {
        return waitFor ([&]
                        {
                            return daemon->linksOf (sinkNode + ":output_FL") == juce::StringArray { juce::String (node + ":playback_FL") }
                                   && daemon->linksOf (sinkNode + ":output_FR") == juce::StringArray { juce::String (node + ":playback_FR") };
                        },
                        10.0);
    };

    // A session manager would give the null sinks their ports.
    for (const char* node : { "orvalune-test-null", "orvalune-test-null-2" })
        ASSERT_TRUE (daemon->configurePorts (daemon->nodeId (node), true, { "FL", "FR" }));
    ASSERT_TRUE (setDefault ("orvalune-test-null"));
    ASSERT_TRUE (startSink()) << daemon->log ("sink");
    EXPECT_TRUE (earsGoTo ("orvalune-test-null")) << daemon->run ("pw-link -l").value_or ("") << daemon->log ("sink");
    ASSERT_TRUE (setDefault ("orvalune-test-null-2"));
    EXPECT_TRUE (earsGoTo ("orvalune-test-null-2")) << daemon->run ("pw-link -l").value_or ("") << daemon->log ("sink");

    ::kill (sink, SIGTERM);
    ASSERT_TRUE (waitFor ([&] { return sinkExitCode().has_value(); }, 5.0));
    ASSERT_TRUE (startSink ("--target orvalune-test-null")) << daemon->log ("sink");
    EXPECT_TRUE (earsGoTo ("orvalune-test-null")) << daemon->run ("pw-link -l").value_or ("") << daemon->log ("sink");
}

// No PipeWire to reach: a message and exit status 4 at once, no waiting.
TEST (LiveSinkWithoutPipeWire, SaysSoAndExits)
{
    ScratchDirectory scratch;
    ASSERT_TRUE (scratch.file ("empty").createDirectory());
    const std::string folder = shellQuoted (scratch.file ("empty").getFullPathName().toStdString());
    const auto result = scratch.run ({ "sink" }, "export XDG_RUNTIME_DIR=" + folder + " PIPEWIRE_RUNTIME_DIR=" + folder + " PIPEWIRE_REMOTE=none;");
    EXPECT_EQ (result.exitCode, 4);
    EXPECT_NE (result.err.find ("no PipeWire server"), std::string::npos) << result.err;
}
} // namespace
