#pragma once

#include "app/CommandLine.h"
#include "app/LiveRenderer.h"
#include "app/PipeWireSink.h"

#include <memory>

namespace orvalune
{
// `orvalune sink`: sets the processor up as `render` would, opens the head tracker's OSC port
// if asked, and runs the PipeWire node until SIGINT or SIGTERM. It reports on standard error:
// a line when it starts, one whenever the graph's rate or quantum changes or samples clip,
// and a summary when it stops. Each second it writes the same to a status file in the user's
// runtime folder, which `orvalune sink --status` shows.
class SinkCommand
{
public:
    explicit SinkCommand (SinkOptions options);

    Outcome run();

    // `orvalune sink --status`: what every running sink last wrote.
    static Outcome showStatus();

private:
    // $XDG_RUNTIME_DIR/orvalune, or none when the variable is unset.
    static juce::File statusFolder();
    void writeStatus();
    Outcome setUp();
    void openOsc();
    void tick();
    juce::String describe() const;
    juce::String describeActivity (const LiveRenderer::Counters& counters) const;
    void note (const juce::String& message) const;

    SinkOptions options;
    int layoutId = SinkOptions::defaultLayoutId;
    std::unique_ptr<LiveRenderer> renderer;
    std::unique_ptr<PipeWireSink> sink;
    juce::String nodeName, description;
    juce::File statusFile;
    juce::uint32 lastStatusWrite = 0;
    LiveRenderer::Counters reported; // what the last status line said
};
} // namespace orvalune
