#include "app/RenderCommand.h"

#include "app/LayoutNames.h"
#include "app/ProgressBar.h"
#include "app/RendererSetup.h"
#include "app/SofaInspector.h"
#include "hrir/BuiltinHrirTables.h"

#include <filesystem>
#include <iostream>

namespace orvalune
{
namespace
{
juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// True when both names lead to the same file: through "..", symbolic links or hard links.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path pathA (a.getFullPathName().toStdString()), pathB (b.getFullPathName().toStdString());
    if (fs::exists (pathB, error) && fs::equivalent (pathA, pathB, error))
        return true;
    const auto canonicalA = fs::weakly_canonical (pathA, error);
    const auto canonicalB = fs::weakly_canonical (pathB, error);
    return ! error && canonicalA == canonicalB;
}

// "channel 3 ... is" or "channels 3-6 ... are", around `rest`.
juce::String channelRange (int first, int last, const juce::String& rest)
{
    return first == last ? "channel " + juce::String (first) + rest + " is"
                         : "channels " + juce::String (first) + "-" + juce::String (last) + rest + " are";
}
} // namespace

RenderCommand::RenderCommand (RenderOptions optionsToUse) : options (std::move (optionsToUse)) {}

Outcome RenderCommand::run()
{
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    for (auto step : { &RenderCommand::openFiles, &RenderCommand::chooseSampleFormat, &RenderCommand::chooseLayout,
                       &RenderCommand::prepareRenderer, &RenderCommand::render })
        if (const Outcome outcome = (this->*step)(); outcome.failed())
            return outcome;

    if (! options.quiet)
    {
        const double seconds = (double) input.getLengthInSamples() / input.getSampleRate();
        const double elapsed = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
        std::cout << "Rendered " << juce::String (seconds, 2) << " s of " << RendererSetup::describeLayout (layoutId) << " with "
                  << describeResponses() << describeHeadphoneEq() << " to " << outputFile.getFullPathName() << " ("
                  << OutputAudioFile::describe (sampleFormat) << ", " << input.getSampleRate() << " Hz) in "
                  << juce::String (elapsed, 2) << " s: " << juce::String (seconds / std::max (elapsed, 1.0e-6), 1)
                  << "x realtime" << std::endl;
    }
    return Outcome::ok();
}

Outcome RenderCommand::openFiles()
{
    inputFile = fileFromArgument (options.inputPath);
    outputFile = fileFromArgument (options.outputPath);
    const juce::String outputName = outputFile.getFullPathName();

    if (! OutputAudioFile::canWrite (outputFile))
        return Outcome::fail (ExitCode::usage, outputName + ": orvalune writes .wav and .flac files");
    if (const Outcome opened = input.open (inputFile); opened.failed())
        return opened;
    if (isSameFile (inputFile, outputFile))
        return Outcome::fail (ExitCode::unwritableOutput, outputName + " is the input file; rendering over it would destroy it");
    if (outputFile.isDirectory())
        return Outcome::fail (ExitCode::unwritableOutput, outputName + " is a directory");
    if (! outputFile.getParentDirectory().isDirectory())
        return Outcome::fail (ExitCode::unwritableOutput, "the directory " + outputFile.getParentDirectory().getFullPathName()
                                                              + " does not exist");
    if (outputFile.exists() && ! options.force)
        return Outcome::fail (ExitCode::unwritableOutput, outputName + " exists; add --force to replace it");
    return Outcome::ok();
}

Outcome RenderCommand::chooseLayout()
{
    const int channels = input.getNumChannels();
    const juce::String inputName = inputFile.getFileName();

    if (options.layoutId)
        layoutId = *options.layoutId;
    else
    {
        layoutId = SpeakerLayout::automaticId (channels, Host::other);
        // The automatic choice falls back on Mono for counts without a configuration; a render
        // of channel 1 alone is never what the user wants.
        if (layoutId == 0 && channels != 1)
            return Outcome::fail (ExitCode::unusableInput,
                                  inputName + " has " + juce::String (channels) + " channels, and no layout is chosen for that count; "
                                  "give one with --layout. Layouts of at most " + juce::String (channels) + " channels: "
                                  + LayoutNames::listUpTo (channels) + " ('orvalune layouts' lists them)");
    }

    const int layoutChannels = SpeakerLayout::get (layoutId).numChannels;
    if (layoutChannels > channels)
        return Outcome::fail (ExitCode::unusableInput, RendererSetup::describeLayout (layoutId) + " needs " + juce::String (layoutChannels)
                                                           + " channels; " + inputName + " has " + juce::String (channels));

    for (int channel : options.soloChannels)
        if (channel > layoutChannels)
            return Outcome::fail (ExitCode::usage, "--solo " + juce::String (channel) + ": " + RendererSetup::describeLayout (layoutId) + " has "
                                                       + juce::String (layoutChannels) + " channels");

    if (channels > layoutChannels)
        note (channelRange (layoutChannels + 1, channels, " of " + inputName) + " not part of " + RendererSetup::describeLayout (layoutId)
              + ", so not rendered");
    return Outcome::ok();
}

Outcome RenderCommand::chooseSampleFormat()
{
    using Format = OutputAudioFile::SampleFormat;
    if (options.sampleFormat)
    {
        sampleFormat = *options.sampleFormat;
        if (! OutputAudioFile::canHold (outputFile, sampleFormat))
            return Outcome::fail (ExitCode::usage, "--bits 32f: FLAC holds 16- or 24-bit samples; write a .wav file for floats");
        return Outcome::ok();
    }

    const int bits = input.getBitsPerSample();
    sampleFormat = input.isFloatingPoint() || bits > 24 ? Format::float32 : bits > 16 ? Format::int24 : Format::int16;
    if (! OutputAudioFile::canHold (outputFile, sampleFormat))
        sampleFormat = Format::int24;
    return Outcome::ok();
}

Outcome RenderCommand::prepareRenderer()
{
    sofaFile = RendererSetup::sofaFileOf (options);
    return RendererSetup::prepare (options, layoutId, input.getSampleRate(), [this] (const juce::String& message) { note (message); },
                                   renderer);
}

Outcome RenderCommand::render()
{
    if (const Outcome created = output.create (outputFile, input.getSampleRate(), numBinauralOutputs, sampleFormat);
        created.failed())
        return created;

    ProgressBar progressBar (! options.quiet);
    const auto status = renderer->render (
        input.getLengthInSamples(),
        [this] (float* const* channels, int numChannels, juce::int64 position, int numSamples)
        { return input.read (channels, numChannels, position, numSamples); },
        [this] (const float* const* ears, int numSamples)
        {
            for (int ear = 0; ear < numBinauralOutputs; ++ear)
            {
                const auto range = juce::FloatVectorOperations::findMinAndMax (ears[ear], numSamples);
                outputPeak = std::max ({ outputPeak, range.getEnd(), -range.getStart() });
            }
            return output.write (ears, numSamples);
        },
        [&progressBar] (juce::int64 done, juce::int64 total) { progressBar.update (done, total); });
    progressBar.clear();

    if (status == OfflineRenderer::Status::sourceFailed)
        return Outcome::fail (ExitCode::unusableInput, "reading " + inputFile.getFullPathName() + " failed");
    if (status == OfflineRenderer::Status::sinkFailed)
        return output.writeFailure();
    if (const Outcome committed = output.commit(); committed.failed())
        return committed;

    if (outputPeak > 1.0f && sampleFormat != OutputAudioFile::SampleFormat::float32)
        note ("the output peaks at +" + juce::String (juce::Decibels::gainToDecibels (outputPeak), 1)
              + " dBFS and is clipped; lower --gain-db or write 32f samples to a .wav file");
    return Outcome::ok();
}

juce::String RenderCommand::describeResponses() const
{
    if (sofaFile != juce::File())
    {
        const auto set = renderer->getProcessor().getSettings().measuredSet;
        const int renderRate = (int) input.getSampleRate();
        return "the responses of " + sofaFile.getFileName() + " (" + juce::String (set.measurementCount) + " measurements of "
               + juce::String (set.filterLength) + " taps at " + juce::String (set.sampleRate) + " Hz"
               + (set.sampleRate != renderRate ? ", resampled to " + juce::String (renderRate) + " Hz" : juce::String())
               + (set.filterLength > partition::maxTaps ? ", cut to " + juce::String (partition::maxTaps) + " taps" : juce::String())
               + ")";
    }
    const auto settings = renderer->getProcessor().getSettings();
    const int tableRate = builtin::tableSampleRate (settings.sampleRate);
    return "the built-in Neumann KU 100 responses (variant " + juce::String (static_cast<int> (settings.builtinVariant)) + ", "
           + juce::String (tableRate) + " Hz table)";
}

juce::String RenderCommand::describeHeadphoneEq() const
{
    const auto eq = renderer->getProcessor().getHeadphoneEq().getStatus();
    return eq.isSet() ? ", corrected for the headphones by " + eq.description : juce::String();
}

void RenderCommand::note (const juce::String& message) const
{
    if (! options.quiet)
        std::cerr << "orvalune: note: " << message << std::endl;
}
} // namespace orvalune
