#include "app/LayoutNames.h"

#include "layouts/SpeakerLayout.h"

namespace orvalune
{
int LayoutNames::resolve (const juce::String& text)
{
    const juce::String trimmed = text.trim();
    if (trimmed.isEmpty())
        return -1;

    if (trimmed.containsOnly ("0123456789"))
    {
        const int id = trimmed.getIntValue();
        return trimmed.length() <= 2 && id < SpeakerLayout::count ? id : -1;
    }

    for (int id = 0; id < SpeakerLayout::count; ++id)
        if (trimmed.equalsIgnoreCase (SpeakerLayout::get (id).name))
            return id;

    return resolveFormat (trimmed.toLowerCase());
}

juce::String LayoutNames::shortNameOf (int id)
{
    const juce::String format = formatOf (id);
    return resolveFormat (format) == id ? format : juce::String();
}

juce::StringArray LayoutNames::shortNames()
{
    juce::StringArray names;
    for (int id = 0; id < SpeakerLayout::count; ++id)
        names.addIfNotAlreadyThere (formatOf (id));
    return names;
}

juce::String LayoutNames::listUpTo (int numChannels)
{
    // Configurations of one format are neighbours in the table.
    juce::StringArray groups;
    for (int first = 0; first < SpeakerLayout::count;)
    {
        int last = first;
        while (last + 1 < SpeakerLayout::count && formatOf (last + 1) == formatOf (first))
            ++last;
        if (SpeakerLayout::get (first).numChannels <= numChannels)
            groups.add (formatOf (first) + " (" + juce::String (first) + (last > first ? "-" + juce::String (last) : juce::String()) + ")");
        first = last + 1;
    }
    return groups.joinIntoString (", ");
}

juce::String LayoutNames::formatOf (int id)
{
    const auto format = SpeakerLayout::get (id).format();
    return juce::String (format.data(), format.size()).toLowerCase();
}

int LayoutNames::resolveFormat (const juce::String& format)
{
    int first = -1;
    for (int id = 0; id < SpeakerLayout::count; ++id)
    {
        if (formatOf (id) != format)
            continue;

        const int automatic = SpeakerLayout::automaticId (SpeakerLayout::get (id).numChannels, Host::other);
        if (formatOf (automatic) == format)
            return automatic;
        if (first < 0)
            first = id;
    }
    return first;
}
} // namespace orvalune
