#pragma once

#include "app/ChannelResponses.h"
#include "app/CommandLine.h"

namespace orvalune
{
// `orvalune export`: the renderer's whole effect for one set of options, as impulse responses
// other convolvers can run: a PipeWire filter-chain sink (a folder of responses and its
// configuration) or a HeSuVi 14-channel file. Everything that can be checked is checked before
// any work; the export is written beside its target and moved into place only when complete.
class ExportCommand
{
public:
    explicit ExportCommand (ExportOptions options);

    Outcome run();

private:
    Outcome checkSettings();
    Outcome checkTarget();
    Outcome measure();
    Outcome writePipeWire();
    Outcome writeHesuvi();
    void note (const juce::String& message) const;

    static Outcome writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, int sampleRate);

    ExportOptions options;
    int layoutId = ExportOptions::defaultLayoutId;
    juce::File target;
    ChannelResponses responses;
};
} // namespace orvalune
