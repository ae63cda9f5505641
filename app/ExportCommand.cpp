#include "app/ExportCommand.h"

#include "app/HesuviFile.h"
#include "app/OutputAudioFile.h"
#include "app/PipeWireFilterChain.h"
#include "app/RendererSetup.h"
#include "app/StagingFolder.h"
#include "hrir/BuiltinHrirTables.h"

#include <filesystem>
#include <iostream>

namespace orvalune
{
namespace
{
bool isPipeWire (const ExportOptions& options)
{
    return options.target == ExportOptions::Target::pipeWire;
}

bool isSymbolicLink (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_symlink (file.getFullPathName().toStdString(), error);
}

// An earlier export: regular files only, the configuration and the response files.
bool holdsOnlyAnExport (const juce::File& folder, juce::String& stranger)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const juce::File file = entry.getFile();
        const juce::String name = file.getFileName();
        const bool exportName = (name.startsWith ("orvalune-") && name.endsWith (".conf"))
                                || (name.length() > 7 && name.substring (0, 2).containsOnly ("0123456789") && name[2] == '-'
                                    && name.endsWith (".wav"));
        if (! exportName || isSymbolicLink (file) || ! file.existsAsFile())
        {
            stranger = name;
            return false;
        }
    }
    return true;
}
} // namespace

ExportCommand::ExportCommand (ExportOptions optionsToUse) : options (std::move (optionsToUse)) {}

Outcome ExportCommand::run()
{
    for (auto step : { &ExportCommand::checkSettings, &ExportCommand::checkTarget, &ExportCommand::measure })
        if (const Outcome outcome = (this->*step)(); outcome.failed())
            return outcome;
    return isPipeWire (options) ? writePipeWire() : writeHesuvi();
}

Outcome ExportCommand::checkSettings()
{
    layoutId = options.render.layoutId.value_or (ExportOptions::defaultLayoutId);
    const int rate = options.sampleRate;

    if (! isPipeWire (options))
    {
        if (! HesuviFile::suits (layoutId))
            return Outcome::fail (ExitCode::usage, "HeSuVi files are for 7.1; " + RendererSetup::describeLayout (layoutId)
                                                       + " is not one (give --layout 7.1 or one of the IDs 8-11)");
        if (! HesuviFile::suitsRate (rate))
            return Outcome::fail (ExitCode::usage, "--rate " + juce::String (rate) + ": HeSuVi files are at 44100 or 48000 Hz");
        if (options.render.lfeLowpass)
            return Outcome::fail (ExitCode::usage, "--lfe-lowpass cannot be exported to HeSuVi: its file has no LFE responses "
                                                   "(HeSuVi renders the LFE through the centre's)");
    }

    // The built-in tables are never resampled: at another rate they would be heard at the wrong
    // pitch. A SOFA set is resampled to any rate.
    if (options.render.sofaPath.isEmpty())
    {
        bool covered = false;
        for (int tableRate : builtin::bucketSampleRates)
            covered |= tableRate == rate;
        if (! covered)
            return Outcome::fail (ExitCode::usage, "--rate " + juce::String (rate) + ": the built-in responses exist for 44100, "
                                                   "48000, 88200, 96000 and 192000 Hz only; choose one of those, or a SOFA file "
                                                   "(--sofa), whose responses are resampled to any rate");
    }
    return Outcome::ok();
}

Outcome ExportCommand::checkTarget()
{
    target = juce::File::getCurrentWorkingDirectory().getChildFile (options.outputPath);
    const juce::String name = target.getFullPathName();
    const juce::File parent = target.getParentDirectory();

    for (auto character : name)
        if (character < 0x20 || character == 0x7f)
            return Outcome::fail (ExitCode::usage, "the output name holds a control character");
    if (! parent.isDirectory())
        return Outcome::fail (ExitCode::unwritableOutput, "the directory " + parent.getFullPathName() + " does not exist");
    if (isSymbolicLink (target))
        return Outcome::fail (ExitCode::unwritableOutput, name + " is a symbolic link; give the path it points to");

    if (! isPipeWire (options))
    {
        if (! target.hasFileExtension (".wav"))
            return Outcome::fail (ExitCode::usage, name + ": HeSuVi reads .wav files");
        if (target.isDirectory())
            return Outcome::fail (ExitCode::unwritableOutput, name + " is a directory");
        if (target.exists() && ! options.render.force)
            return Outcome::fail (ExitCode::unwritableOutput, name + " exists; add --force to replace it");
        return Outcome::ok();
    }

    if (target.exists() && ! target.isDirectory())
        return Outcome::fail (ExitCode::unwritableOutput, name + " exists and is not a folder");
    if (target.isDirectory() && target.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") > 0)
    {
        if (! options.render.force)
            return Outcome::fail (ExitCode::unwritableOutput, name + " is not empty; add --force to replace an earlier export");
        juce::String stranger;
        if (! holdsOnlyAnExport (target, stranger))
            return Outcome::fail (ExitCode::unwritableOutput, name + " holds " + stranger
                                                                  + ", which is not part of an export; --force replaces only "
                                                                    "a folder written by orvalune export");
    }
    return Outcome::ok();
}

Outcome ExportCommand::measure()
{
    // Most responses have decayed half a second after the filters end; a resonant recursive
    // stage may take longer, and is measured again from rest with a longer window.
    const double allowances[] = { 0.5, 4.0 };
    bool firstAttempt = true;
    for (double allowance : allowances)
    {
        std::unique_ptr<OfflineRenderer> renderer;
        if (const Outcome prepared = RendererSetup::prepare (options.render, layoutId, options.sampleRate,
                                                             [this, firstAttempt] (const juce::String& message)
                                                             {
                                                                 if (firstAttempt)
                                                                     note (message);
                                                             },
                                                             renderer);
            prepared.failed())
            return prepared;
        if (ChannelResponses::measure (*renderer, options.sampleRate, allowance, responses))
            return Outcome::ok();
        firstAttempt = false;
    }
    return Outcome::fail (ExitCode::unusableInput, "the responses do not decay below "
                                                       + juce::String (ChannelResponses::decayFloorDecibels, 0) + " dB within "
                                                       + juce::String (allowances[1], 0) + " s after the filters end");
}

Outcome ExportCommand::writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, int sampleRate)
{
    OutputAudioFile output;
    if (const Outcome created = output.create (file, sampleRate, samples.getNumChannels(), OutputAudioFile::SampleFormat::float32);
        created.failed())
        return created;
    if (! output.write (samples.getArrayOfReadPointers(), samples.getNumSamples()))
        return output.writeFailure();
    return output.commit();
}

Outcome ExportCommand::writePipeWire()
{
    StagingFolder staging;
    if (const Outcome created = staging.create (target); created.failed())
        return created;

    for (int c = 0; c < responses.getNumChannels(); ++c)
        if (const Outcome written = writeWav (staging.get().getChildFile (PipeWireFilterChain::responseFileName (layoutId, c)),
                                              responses.get (c), options.sampleRate);
            written.failed())
            return Outcome::fail (written.code, target.getFullPathName() + " not written: " + written.message);

    // The configuration names the files where they will be once the folder is in place.
    const juce::File config = staging.get().getChildFile (PipeWireFilterChain::configFileName (layoutId));
    if (! config.replaceWithText (PipeWireFilterChain::configText (layoutId, target.getFullPathName()), false, false, "\n"))
        return Outcome::fail (ExitCode::unwritableOutput, "cannot write " + config.getFullPathName());

    if (const Outcome committed = staging.commit(); committed.failed())
        return committed;

    if (! options.render.quiet)
        std::cout << "Exported " << RendererSetup::describeLayout (layoutId) << " at " << options.sampleRate << " Hz to "
                  << target.getFullPathName() << ": " << PipeWireFilterChain::configFileName (layoutId) << " and "
                  << responses.getNumChannels() << " response files of up to " << responses.getLongestLength()
                  << " samples.\nTo use it: mkdir -p ~/.config/pipewire/pipewire.conf.d && ln -sf "
                  << target.getChildFile (PipeWireFilterChain::configFileName (layoutId)).getFullPathName()
                  << " ~/.config/pipewire/pipewire.conf.d/ && systemctl --user restart pipewire\n"
                  << "(or filter-chain.conf.d where a filter-chain service runs, not on Debian 12; see the README)"
                  << std::endl;
    return Outcome::ok();
}

Outcome ExportCommand::writeHesuvi()
{
    const auto file = HesuviFile::build (layoutId, responses);
    if (const Outcome written = writeWav (target, file, options.sampleRate); written.failed())
        return written;

    if (! options.render.quiet)
        std::cout << "Exported " << RendererSetup::describeLayout (layoutId) << " at " << options.sampleRate << " Hz to "
                  << target.getFullPathName() << ": " << HesuviFile::numChannels << " channels of "
                  << file.getNumSamples() << " samples" << std::endl;
    return Outcome::ok();
}

void ExportCommand::note (const juce::String& message) const
{
    if (! options.render.quiet)
        std::cerr << "orvalune: note: " << message << std::endl;
}
} // namespace orvalune
