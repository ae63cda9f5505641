#pragma once

#include "app/ExitCode.h"

namespace orvalune
{
// `orvalune demo OUTPUT`: renders the 7.1.4 demo mix with the built-in responses to a 24-bit
// WAV or FLAC file, replacing OUTPUT if it exists (scripts/demo.sh renders it again and again).
class DemoCommand
{
public:
    static Outcome run (const juce::String& outputPath);
};
} // namespace orvalune
