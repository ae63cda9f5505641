#pragma once

#include "app/CommandLine.h"
#include "app/LiveRenderer.h"

#include <memory>

namespace orvalune
{
// `orvalune sink`: sets the processor up as `render` would, opens the head tracker's OSC port
// if asked, and runs the PipeWire node until SIGINT or SIGTERM. It reports on standard error:
// a line when it starts, one whenever the graph's rate or quantum changes or samples clip,
// and a summary when it stops.
class SinkCommand
{
public:
    explicit SinkCommand (SinkOptions options);

    Outcome run();

private:
    Outcome setUp();
    void openOsc();
    void tick();
    juce::String describe() const;
    juce::String describeActivity (const LiveRenderer::Counters& counters) const;
    void note (const juce::String& message) const;

    SinkOptions options;
    int layoutId = SinkOptions::defaultLayoutId;
    std::unique_ptr<LiveRenderer> renderer;
    LiveRenderer::Counters reported; // what the last status line said
};
} // namespace orvalune
