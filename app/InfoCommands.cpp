#include "app/InfoCommands.h"

#include "app/LayoutNames.h"
#include "app/SofaInspector.h"
#include "layouts/SpeakerLayout.h"
#include "processor/HeadphoneEqSource.h"

#include <iostream>

namespace orvalune
{
Outcome InfoCommands::listLayouts()
{
    // Channels are numbered from 1 here, as --solo numbers them.
    std::cout << "ID  channels  LFE     short   name\n";
    for (int id = 0; id < SpeakerLayout::count; ++id)
    {
        const auto& layout = SpeakerLayout::get (id);
        juce::StringArray lfe;
        for (int channel : { layout.lfeChannel1, layout.lfeChannel2 })
            if (channel != SpeakerLayout::noLfe)
                lfe.add (juce::String (channel + 1));

        std::cout << juce::String (id).paddedLeft (' ', 2) << "  " << juce::String (layout.numChannels).paddedLeft (' ', 8) << "  "
                  << (lfe.isEmpty() ? juce::String ("-") : lfe.joinIntoString (",")).paddedRight (' ', 6) << "  "
                  << LayoutNames::shortNameOf (id).paddedRight (' ', 6) << "  " << layout.name << "\n";
    }
    std::cout << std::flush;
    return Outcome::ok();
}

Outcome InfoCommands::describeSofa (const juce::String& path)
{
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const SofaInspector inspector (file);
    if (! inspector.isAccepted())
        return Outcome::fail (ExitCode::unusableInput, file.getFullPathName() + ": refused: " + inspector.getRefusalReason());

    std::cout << file.getFullPathName() << ": accepted (SimpleFreeFieldHRIR)\n";
    for (const auto& line : inspector.describe())
        std::cout << "  " << line << "\n";
    std::cout << std::flush;
    return Outcome::ok();
}

Outcome InfoCommands::describeHeadphoneEq (const juce::String& path)
{
    constexpr double rate = 48000.0;
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    juce::String refusal;
    const auto source = HeadphoneEqSource::read (file, refusal);
    if (source)
        source->makeCorrection (rate, refusal);
    if (refusal.isNotEmpty())
        return Outcome::fail (ExitCode::unusableInput, file.getFullPathName() + ": refused: " + refusal);

    std::cout << file.getFullPathName() << ": accepted\n  " << source->describe() << "\n";
    if (source->getKind() == HeadphoneEqSource::Kind::parametric)
    {
        std::cout << "  preamp:  " << ParametricEq::formatNumber (source->getEq().preampDb) << " dB\n";
        int number = 0;
        for (const auto& band : source->getEq().bands)
            std::cout << "  filter " << ++number << ": " << band.toText() << "   (line " << band.line << ")\n";
    }
    for (const auto& note : source->getNotes())
        std::cout << "  note: " << note << "\n";

    const bool stereo = source->getKind() == HeadphoneEqSource::Kind::impulse && source->getNumChannels() == 2;
    std::cout << "  response at 48000 Hz" << (stereo ? " (left / right)" : "") << ":\n";
    for (double hz : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
        std::cout << "    " << juce::String (hz, 0).paddedLeft (' ', 5) << " Hz  "
                  << juce::String (source->responseDb (0, hz, rate), 2).paddedLeft (' ', 7) << " dB";
        if (stereo)
            std::cout << "  " << juce::String (source->responseDb (1, hz, rate), 2).paddedLeft (' ', 7) << " dB";
        std::cout << "\n";
    }
    std::cout << std::flush;
    return Outcome::ok();
}
} // namespace orvalune
