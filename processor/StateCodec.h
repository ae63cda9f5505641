#pragma once

#include "processor/HeadTracking.h"
#include "processor/HeadphoneEq.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace orvalune
{
// The saved-state format that sessions store: a one-line XML document of the six user settings
// and, when it is not 100 %, the window's size,
// in JUCE's binary XML wrapper (magic, length, UTF-8 text, terminating zero). The tag names and
// the way numbers are written and read back are the format and never change. Settings added
// later (head tracking) follow the six, each only when it differs from its default, so that a
// session saved before them reads and writes back byte for byte.
class StateCodec
{
public:
    // What a state holds, as the processor keeps it.
    struct Fields
    {
        float gain = 0.0f; // normalised
        int inputConfiguration = 0;
        int lfeLowpass = 0;
        juce::String sofaPath;
        int hrirSource = 0;
        int builtinVariant = 0;
        HeadTrackingSettings headTracking;
        std::optional<HeadphoneEq::Saved> headphoneEq; // written only when a correction is set
        int windowScale = 100; // percent; written only when not 100
    };

    enum class Tag
    {
        gain,
        inputConfiguration,
        lfeLowpass,
        sofaPath,
        hrirSource,
        builtinVariant,
        headTrackingOsc,
        headTrackingOscPort,
        headTrackingOscAllInterfaces,
        headTrackingMidi,
        headTrackingInvert,
        headTrackingReference,
        headphoneEq,
        windowScale
    };

    // One element of a restored state, its text already read the way its tag is read: the gain
    // as a float, the path as text, every other value as an int.
    struct Element
    {
        Tag tag = Tag::gain;
        float gain = 0.0f;
        int value = 0;
        juce::String path;
        std::array<bool, HeadTracker::numAxes> axes {}; // the inverted axes
        HeadOrientation orientation;                    // the recentre reference
        HeadphoneEq::Saved headphoneEq;
    };

    static juce::MemoryBlock write (const Fields& fields);

    // The known elements of a state in document order (tags match case-insensitively; others
    // are skipped), or nothing when the blob is not a readable state.
    static std::optional<std::vector<Element>> read (const void* data, int sizeInBytes);

    // Leading white space, an optional sign and decimal digits; 0 without digits, clamped to int.
    static int integerPrefix (const juce::String& text);

    // A number from the saved text as an int: truncated through float, with values beyond the
    // range of int clamped and NaN taken as 0, where a plain conversion would be undefined.
    static int truncatedToInt (double value);
};
} // namespace orvalune
