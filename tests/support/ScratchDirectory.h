#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace orvalune::test
{
// A fresh directory per test, removed with everything in it afterwards. Made with mkdtemp:
// ctest runs tests in parallel processes, and a name that is only free when looked at can be
// taken by another process before it is created.
class ScratchDirectory
{
public:
    explicit ScratchDirectory (const char* prefix = "orvalune-test")
    {
        std::string pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile (juce::String (prefix) + "-XXXXXX")
                                  .getFullPathName()
                                  .toStdString();
        if (mkdtemp (pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot create " << pattern;
        directory = juce::File (pattern);
    }
    ~ScratchDirectory() { directory.deleteRecursively(); }

    ScratchDirectory (const ScratchDirectory&) = delete;
    ScratchDirectory& operator= (const ScratchDirectory&) = delete;

    juce::File file (const juce::String& name) const { return directory.getChildFile (name); }
    const juce::File& get() const noexcept { return directory; }

private:
    juce::File directory;
};
} // namespace orvalune::test
