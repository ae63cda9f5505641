#pragma once

#include <juce_core/juce_core.h>

namespace orvalune
{
// The names a user can give an input configuration on the command line: its ID (0..29), its
// exact list name, or the short name of its format ("5.1", "7.1.4", "22.2", "mono", ...).
class LayoutNames
{
public:
    // The configuration ID `text` names, or -1 when it names none.
    static int resolve (const juce::String& text);

    // The short name that resolves to `id` ("5.1" for 4), or an empty string when the short name
    // of its format resolves to another configuration of the same format.
    static juce::String shortNameOf (int id);

    // Every short name, in the order of the configuration table.
    static juce::StringArray shortNames();

    // The configurations with at most `numChannels` channels, grouped by format with their IDs:
    // "mono (0), stereo (1), 4.0 (2-3)".
    static juce::String listUpTo (int numChannels);

private:
    // The format part of a list name, lower case: "5.1" for "5.1 - L R C Lfe Ls Rs", "mono" for "Mono".
    static juce::String formatOf (int id);

    // A format stands for the configuration the automatic choice of other hosts gives for its
    // channel count when that one is of the format, otherwise for its first configuration: only
    // the formats no channel count selects automatically (8.0, 5.1.2, 5.1.4, 5.1.6, 22.2) need that.
    static int resolveFormat (const juce::String& format);
};
} // namespace orvalune
