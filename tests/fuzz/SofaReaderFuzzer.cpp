// libFuzzer harness for the SOFA reader: every input is written to a file and read as a SOFA
// set. Besides memory errors, it aborts when the reader's result and the set disagree.

#include "hrir/HrirSet.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
const std::string& inputPath()
{
    static const std::string path = [] {
        const auto name = "orvalune-sofa-fuzz-" + std::to_string ((long) ::getpid()) + ".sofa";
        return (std::filesystem::temp_directory_path() / name).string();
    }();
    return path;
}

void removeInput() { std::remove (inputPath().c_str()); }

bool writeInput (const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen (inputPath().c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite (data, 1, size, file) == size;
    return std::fclose (file) == 0 && written;
}

void require (bool condition)
{
    if (! condition)
        std::abort();
}

void checkLoaded (const orvalune::HrirSet& set)
{
    require (set.isLoaded() && set.irLength > 0 && set.sampleRate > 0 && set.measurementCount > 0);
    const auto m = (std::size_t) set.measurementCount;
    require (set.delays.size() == 2 * m && set.azimuths.size() == m && set.elevations.size() == m
             && set.distances.size() == m && set.ir.size() == 2 * m * (std::size_t) set.irLength);
    for (const int d : set.delays)
        require (d >= 0);
    for (const float a : set.azimuths)
        require (a >= -360.0f);
    for (const float v : set.ir)
        require (v >= -1.0f && v <= 1.0f);
    // Touches the last sample the consumer can reach, so a short buffer shows up under ASan.
    require (set.response (set.measurementCount - 1, 1)[set.irLength - 1] == set.ir.back());
}

void checkEmpty (const orvalune::HrirSet& set)
{
    require (! set.isLoaded() && set.irLength == 0 && set.sampleRate == 0 && set.measurementCount == 0);
    require (set.delays.empty() && set.azimuths.empty() && set.elevations.empty() && set.distances.empty()
             && set.ir.empty());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    std::atexit (removeInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (! writeInput (data, size))
        return 0;

    orvalune::HrirSet set;
    if (set.readSofa (juce::String (inputPath())).accepted)
        checkLoaded (set);
    else
        checkEmpty (set);

    set.clear();
    checkEmpty (set);
    return 0;
}
