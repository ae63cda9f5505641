#pragma once

#include "app/ExitCode.h"
#include "app/LiveRenderer.h"

#include <atomic>
#include <functional>
#include <memory>

struct spa_io_position;

namespace orvalune
{
// The live sink's PipeWire node: a filter of media class Audio/Sink with one input port per
// channel of the layout (named playback_FL and so on, as PipeWire names a sink's ports) and
// two output ports, output_FL and output_FR, for the ears. Its process callback runs on
// PipeWire's real-time thread and goes straight to the LiveRenderer.
class PipeWireSink
{
public:
    struct Properties
    {
        juce::String nodeName;     // "orvalune-7.1"
        juce::String description;  // "Orvalune binaural (7.1)"
        juce::String target;       // the output node; empty: the session's default
        juce::StringArray positions; // of the input channels, in the layout's order
        int latency = 0;           // samples from input to the ears
    };

    // Called on the main loop about ten times a second while the sink runs.
    using Tick = std::function<void()>;
    using Note = std::function<void (const juce::String&)>;

    // `note` hears where the ears are linked.
    PipeWireSink (LiveRenderer& renderer, Properties properties, Note note);
    ~PipeWireSink();

    // Connects to PipeWire and runs until SIGINT or SIGTERM (blocked by the caller in every
    // thread) asks it to stop: ok then, noAudioServer when PipeWire cannot be reached, refuses
    // the node or goes away.
    Outcome run (const Tick& tick);

    // While run() runs: the node the ears play to, or an empty string.
    juce::String getOutputName() const;
    // Graph cycles that came and went without the sink: jumps in the driver's position. Any thread.
    std::uint64_t getXruns() const noexcept { return xruns.load (std::memory_order_relaxed); }

private:
    struct Port;
    struct Loop;

    void process (const spa_io_position& position) noexcept;
    void quit (const Outcome& outcome);

    LiveRenderer& renderer;
    const Properties properties;
    const Note note;
    std::unique_ptr<Loop> loop;
    std::vector<Port*> inputs;      // owned by the filter
    std::array<Port*, numBinauralOutputs> ears {};
    juce::AudioBuffer<float> unheardEars { numBinauralOutputs, maxBlockSize };
    Outcome outcome;
    std::uint64_t expectedPosition = 0; // the real-time thread's, with lastRate
    int lastRate = 0;
    std::atomic<std::uint64_t> xruns { 0 };
};
} // namespace orvalune
