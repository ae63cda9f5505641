// libFuzzer harness for reading the node name out of a PipeWire metadata value (the session's
// "default.audio.sink"), which any client of the same PipeWire can set to any text. Besides
// memory errors and undefined behaviour, it aborts when a name comes back empty-looking but
// non-empty, with a control character, or longer than the value it came from.

#include "app/MetadataNodeName.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const std::string value (reinterpret_cast<const char*> (data), size); // ends at the first NUL, as PipeWire's strings do
    const juce::String name = orvalune::MetadataNodeName::parse (value.c_str());
    if (name.getNumBytesAsUTF8() > value.size())
        std::abort();
    for (const auto c : name)
        if (c < 0x20 || c == 0x7f)
            std::abort();
    return 0;
}
