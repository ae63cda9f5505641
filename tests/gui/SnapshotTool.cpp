// Writes the window's reference pictures (every scene at 100 % and 200 %) into a folder, for the
// snapshot test to compare with; scripts/update-snapshots.sh runs it after an intended change.
//
//     orvalune_snapshots <folder>

#include "support/EditorScenes.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: orvalune_snapshots <folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    auto plugin = orvalune::test::makePlugin();
    for (const auto& scene : orvalune::test::scenes)
    {
        auto editor = orvalune::test::showScene (*plugin, scene);
        for (int percent : { 100, 200 })
        {
            const auto file = folder.getChildFile (juce::String (scene.name) + "-" + juce::String (percent) + ".png");
            file.deleteFile();
            juce::FileOutputStream stream (file);
            if (! stream.openedOk()
                || ! juce::PNGImageFormat().writeImageToStream (orvalune::test::snapshot (*editor, (float) percent / 100.0f), stream))
            {
                std::cerr << "cannot write " << file.getFullPathName() << "\n";
                return 1;
            }
        }
    }
    return 0;
}
