#include "app/RendererSetup.h"

namespace orvalune
{
juce::File RendererSetup::sofaFileOf (const RenderOptions& options)
{
    return options.sofaPath.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (options.sofaPath);
}

Outcome RendererSetup::prepare (const RenderOptions& options, int layoutId, double sampleRate, const Note& note,
                                std::unique_ptr<OfflineRenderer>& renderer)
{
    OfflineRenderer::Options settings;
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

    renderer = std::make_unique<OfflineRenderer> (settings);
    const bool prepared = renderer->prepare();
    if (const auto eq = renderer->getProcessor().getHeadphoneEq().getStatus(); eq.request == HeadphoneEq::Status::Request::refused)
        return Outcome::fail (ExitCode::unusableInput, "--headphone-eq "
                                                           + juce::File::getCurrentWorkingDirectory().getChildFile (options.headphoneEqPath).getFullPathName()
                                                           + " was refused: " + eq.refusal);
    // Lines the EQ reader did not understand would otherwise leave a filter out unnoticed.
    for (const auto& ignored : renderer->getProcessor().getHeadphoneEq().getStatus().notes)
        note ("--headphone-eq " + options.headphoneEqPath + ": " + ignored + ", not understood");
    if (! prepared)
        return Outcome::fail (ExitCode::unusableInput, "the SOFA file " + sofaFile.getFullPathName() + " was refused: "
                                                           + renderer->getProcessor().getSettings().measuredSet.refusalReason);
    return Outcome::ok();
}

juce::String RendererSetup::describeLayout (int layoutId)
{
    return "layout " + juce::String (layoutId) + " \"" + SpeakerLayout::get (layoutId).name + "\"";
}
} // namespace orvalune
