#pragma once

#include "app/CommandLine.h"
#include "app/InputAudioFile.h"
#include "app/OfflineRenderer.h"
#include "app/OutputAudioFile.h"

namespace orvalune
{
// `orvalune render`: checks everything that can be checked before any work is done (input,
// output, layout, options), renders the input through the processor straight into a temporary
// output file, moves it into place and prints a summary.
class RenderCommand
{
public:
    explicit RenderCommand (RenderOptions options);

    Outcome run();

private:
    Outcome openFiles();
    Outcome chooseLayout();
    Outcome chooseSampleFormat();
    Outcome prepareRenderer();
    Outcome render();
    juce::String describeResponses() const;
    juce::String describeHeadphoneEq() const;
    void note (const juce::String& message) const;

    RenderOptions options;
    juce::File inputFile, outputFile, sofaFile;
    InputAudioFile input;
    OutputAudioFile output;
    int layoutId = 0;
    OutputAudioFile::SampleFormat sampleFormat = OutputAudioFile::SampleFormat::int24;
    std::unique_ptr<OfflineRenderer> renderer;
    float outputPeak = 0.0f;
};
} // namespace orvalune
