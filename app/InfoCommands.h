#pragma once

#include "app/ExitCode.h"

namespace orvalune
{
// The commands that describe rather than render.
class InfoCommands
{
public:
    // `orvalune layouts`: every configuration with its ID, channel count, LFE channels and names.
    static Outcome listLayouts();

    // `orvalune sofa-info FILE`: whether the SOFA reader accepts the file and what it holds, or
    // why it refuses it (then a failure, so that scripts can test the file).
    static Outcome describeSofa (const juce::String& path);

    // `orvalune eq-info FILE`: what the headphone correction holds and its response at a few
    // frequencies, or why it is refused (then a failure).
    static Outcome describeHeadphoneEq (const juce::String& path);
};
} // namespace orvalune
