#include "app/InfoCommands.h"

#include "app/LayoutNames.h"
#include "app/SofaInspector.h"
#include "layouts/SpeakerLayout.h"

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
} // namespace orvalune
