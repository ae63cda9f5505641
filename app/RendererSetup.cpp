#include "app/RendererSetup.h"

namespace orvalune
{
juce::File RendererSetup::sofaFileOf (const RenderOptions& options)
{
    return options.sofaPath.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (options.sofaPath);
}

Outcome RendererSetup::settingsFor (const RenderOptions& options, int layoutId, double sampleRate, const Note& note,
                                    OfflineRenderer::Options& settings)
{
    settings = {};
    settings.sampleRate = sampleRate;
    settings.blockSize = options.blockSize;
    settings.layoutId = layoutId;
    settings.variant = options.variant;
    settings.lfeLowpass = options.lfeLowpass;
    settings.gainDecibels = options.gainDecibels;
    settings.headMotion = options.headMotion;
    for (int channel : options.soloChannels)
        settings.soloChannels.push_back (channel - 1);

    const juce::File sofaFile = sofaFileOf (options);
    if (sofaFile != juce::File())
    {
        if (! sofaFile.existsAsFile())
            return Outcome::fail (ExitCode::unusableInput, "--sofa " + sofaFile.getFullPathName() + ": no such file");
        settings.sofaPath = sofaFile.getFullPathName();
    }

    settings.headphoneEqPath = options.headphoneEqPath;

    if (options.lfeLowpass && SpeakerLayout::get (layoutId).lfeChannel1 == SpeakerLayout::noLfe)
        note ("--lfe-lowpass has no effect: " + describeLayout (layoutId) + " has no LFE channel");
    return Outcome::ok();
}

Outcome RendererSetup::checkSetUp (const RenderOptions& options, const OrvaluneAudioProcessor& processor, bool setUp,
                                   const Note& note)
{
    if (const auto eq = processor.getHeadphoneEq().getStatus(); eq.request == HeadphoneEq::Status::Request::refused)
        return Outcome::fail (ExitCode::unusableInput, "--headphone-eq "
                                                           + juce::File::getCurrentWorkingDirectory().getChildFile (options.headphoneEqPath).getFullPathName()
                                                           + " was refused: " + eq.refusal);
    // Lines the EQ reader did not understand would otherwise leave a filter out unnoticed.
    for (const auto& ignored : processor.getHeadphoneEq().getStatus().notes)
        note ("--headphone-eq " + options.headphoneEqPath + ": " + ignored + ", not understood");
    if (! setUp)
        return Outcome::fail (ExitCode::unusableInput, "the SOFA file " + sofaFileOf (options).getFullPathName() + " was refused: "
                                                           + processor.getSettings().measuredSet.refusalReason);
    return Outcome::ok();
}

Outcome RendererSetup::prepare (const RenderOptions& options, int layoutId, double sampleRate, const Note& note,
                                std::unique_ptr<OfflineRenderer>& renderer)
{
    OfflineRenderer::Options settings;
    if (const auto outcome = settingsFor (options, layoutId, sampleRate, note, settings); outcome.failed())
        return outcome;
    renderer = std::make_unique<OfflineRenderer> (settings);
    const bool prepared = renderer->prepare();
    return checkSetUp (options, renderer->getProcessor(), prepared, note);
}

juce::String RendererSetup::describeLayout (int layoutId)
{
    return "layout " + juce::String (layoutId) + " \"" + SpeakerLayout::get (layoutId).name + "\"";
}
} // namespace orvalune
