/*
 * Checks end to end that a PipeWire filter-chain sink exported by the CLI renders a 24-channel
 * file the same way the CLI's own render command does. A private daemon runs in a scratch runtime
 * directory with the exported config dropped in. The test waits for the daemon and for the sink's
 * two nodes, sets their port positions, starts a recorder on the sink's output and then a player
 * on its input. It compares the recording with the offline reference after aligning them. Missing
 * PipeWire or a daemon that cannot start skips the test; a failing export or render fails it.
 */
#include "PipeWireDaemon.h"

using namespace orvalune::apptest;

namespace
{
// A real PipeWire loads the exported 22.2 sink (24 channels: chained mixers, every position,
// both LFEs), plays a 24-channel file into it with pw-cat and records its output with pw-cat:
// the recording is the CLI's render, wherever PipeWire's blocks put its start.
TEST (PipeWireSink, PlaysAFileAsTheCliRendersIt)
{
    // Checked before any scratch work, so machines without PipeWire skip at once.
    if (! pipeWireInstalled())
        GTEST_SKIP() << "PipeWire (Debian's pipewire and pipewire-bin) is not installed; scripts/install-deps.sh installs it";

    ScratchDirectory scratch;
    const juce::File runtime = scratch.file ("runtime");
    ASSERT_TRUE (runtime.createDirectory());
    PipeWireDaemon daemon (runtime);

    // The same options go to export and to render, so the sink and the reference apply the same
    // layout, LFE low-pass and -3 dB gain; changing them on one side only would break the
    // comparison.
    const std::vector<std::string> options { "--layout", "27", "--lfe-lowpass", "--gain-db", "-3" };
    std::vector<std::string> exportArguments { "export", "pipewire", "sink", "--quiet" };
    exportArguments.insert (exportArguments.end(), options.begin(), options.end());
    const auto exported = scratch.run (exportArguments);
    ASSERT_EQ (exported.exitCode, 0) << exported.err;
    // The config is placed in the daemon's drop-in directory before the daemon is started.
    ASSERT_TRUE (scratch.file ("sink/orvalune-22.2.conf").copyFileTo (daemon.dropIns().getChildFile ("orvalune-22.2.conf")));

    // Silence before the signal covers the time the links take to be made one by one, and
    // after it the end of playback.
    constexpr int channels = 24, leadIn = 96000, signal = 24000, leadOut = 48000;
    // Every channel gets the same burst at sample 96000 (two seconds at 48 kHz), followed by 48000
    // samples of silence: 168000 samples in all.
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

    // The daemon is started only after both CLI runs have succeeded. An answer from pw-dump within
    // 10 seconds counts as the daemon being up; otherwise the test skips and reports the daemon's
    // log.
    if (daemon.startDaemon() <= 0 || ! waitFor ([&] { return daemon.run ("pw-dump").has_value(); }, 10.0))
        GTEST_SKIP() << "PipeWire cannot run here: " << daemon.log ("pipewire");

    int sink = -1, sinkOutput = -1;
    // Both node ids are polled until each is found; until then they stay at -1.
    ASSERT_TRUE (waitFor ([&] { return (sink = daemon.nodeId ("orvalune-22.2")) >= 0
                                       && (sinkOutput = daemon.nodeId ("orvalune-22.2.output")) >= 0; }, 10.0))
        << "the filter-chain did not create its sink: " << daemon.log ("pipewire");

    const juce::StringArray positions = juce::StringArray::fromTokens (
        "FL FR FC LFE RL RR FLC FRC RC LFE2 SL SR TFL TFR TFC TC TRL TRR TSL TSR TRC BC BLC BRC", false);
    // The input's 24 positions follow the file's channel order, and the output node is stereo.
    ASSERT_TRUE (daemon.configurePorts (sink, true, positions));
    ASSERT_TRUE (daemon.configurePorts (sinkOutput, false, { "FL", "FR" }));

    const juce::File recording = scratch.file ("recording.wav");
    std::string problem;
    // The recorder starts before the player so that the recording can hold the whole playback; its
    // port prefix names the sink's output node.
    const int recorder = daemon.startRecorder (recording, "orvalune-22.2.output:output_", problem);
    ASSERT_GT (recorder, 0) << problem;
    const int player = daemon.startPlayer (scratch.file ("in.wav"), positions, "orvalune-22.2:playback_", problem);
    ASSERT_GT (player, 0) << problem;
    // The expected playing time is the file length in seconds: 168000 / 48000 = 3.5.
    ASSERT_TRUE (daemon.finishRecording (player, recorder, recording, (double) input.getNumSamples() / 48000.0, 24000))
        << daemon.log ("player");

    const Audio reference = readAudio (scratch.file ("reference.wav"));
    const Audio recorded = readAudio (recording);
    ASSERT_EQ (recorded.samples.getNumChannels(), 2);
    // Alignment is needed because where PipeWire's blocks put the start of the recording is not
    // fixed; when it fails, the reason arrives in problem.
    const auto difference = alignedDifference (reference.samples, recorded.samples, problem);
    ASSERT_TRUE (difference.has_value()) << problem;
    // The aligned difference must stay below -100 dB, and its value is kept as a test property.
    EXPECT_LT (*difference, -100.0);
    RecordProperty ("difference_dB", juce::String (*difference, 1).toStdString());
}
} // namespace
