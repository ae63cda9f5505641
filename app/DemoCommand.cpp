#include "app/DemoCommand.h"

#include "app/DemoMix.h"
#include "app/OfflineRenderer.h"
#include "app/OutputAudioFile.h"

#include <iostream>

namespace orvalune
{
Outcome DemoCommand::run (const juce::String& outputPath)
{
    constexpr double sampleRate = 48000.0;
    const juce::File outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (outputPath);
    if (! OutputAudioFile::canWrite (outputFile))
        return Outcome::fail (ExitCode::usage, outputFile.getFullPathName() + ": orvalune writes .wav and .flac files");

    OfflineRenderer::Options options;
    options.sampleRate = sampleRate;
    options.layoutId = DemoMix::layoutId;
    OfflineRenderer renderer (options);
    renderer.prepare(); // cannot fail without a SOFA file
    const auto rendered = renderer.render (DemoMix::make (sampleRate));

    OutputAudioFile output;
    if (const Outcome created = output.create (outputFile, sampleRate, rendered.getNumChannels(),
                                               OutputAudioFile::SampleFormat::int24);
        created.failed())
        return created;
    if (! output.write (rendered.getArrayOfReadPointers(), rendered.getNumSamples()))
        return output.writeFailure();
    if (const Outcome committed = output.commit(); committed.failed())
        return committed;

    std::cout << "Rendered " << juce::String (rendered.getNumSamples() / sampleRate, 2) << " s of "
              << SpeakerLayout::get (DemoMix::layoutId).name << " through the built-in Neumann KU 100 responses to "
              << outputFile.getFullPathName() << std::endl;
    return Outcome::ok();
}
} // namespace orvalune
