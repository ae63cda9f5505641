#pragma once

#include <juce_core/juce_core.h>

namespace orvalune
{
// The node a session manager names in a PipeWire metadata value such as "default.audio.sink":
// { "name": "alsa_output.pci-0000_00_1f.3.analog-stereo" }.
class MetadataNodeName
{
public:
    // Longer values are refused unread; no node name comes near.
    static constexpr size_t maxValueLength = 4096;

    // The name, or an empty string when the value is missing, too long, not such an object or
    // names something empty or holding control characters.
    static juce::String parse (const char* value);
};
} // namespace orvalune
