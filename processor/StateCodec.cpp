#include "processor/StateCodec.h"

#include <cmath>
#include <limits>
#include <string_view>

namespace orvalune
{
namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!"

struct TagName
{
    StateCodec::Tag tag;
    const char* name;
};

constexpr TagName tagNames[] = {
    { StateCodec::Tag::gain, "Gain" },
    { StateCodec::Tag::inputConfiguration, "inputConfigID" },
    { StateCodec::Tag::lfeLowpass, "lfeFilterType" },
    { StateCodec::Tag::sofaPath, "SofaPresetName" },
    { StateCodec::Tag::hrirSource, "idxHrirType" },
    { StateCodec::Tag::builtinVariant, "idxDefaultFilterType" },
    { StateCodec::Tag::headTrackingOsc, "headTrackingOsc" },
    { StateCodec::Tag::headTrackingOscPort, "headTrackingOscPort" },
    { StateCodec::Tag::headTrackingOscAllInterfaces, "headTrackingOscAllInterfaces" },
    { StateCodec::Tag::headTrackingMidi, "headTrackingMidi" },
    { StateCodec::Tag::headTrackingInvert, "headTrackingInvert" },
    { StateCodec::Tag::headTrackingReference, "headTrackingReference" },
    { StateCodec::Tag::headphoneEq, "HeadphoneEq" },
    { StateCodec::Tag::windowScale, "WindowScale" },
};

constexpr const char* axisNames[] = { "yaw", "pitch", "roll" };

juce::String invertedAxes (const std::array<bool, HeadTracker::numAxes>& inverted)
{
    juce::StringArray names;
    for (size_t axis = 0; axis < inverted.size(); ++axis)
        if (inverted[axis])
            names.add (axisNames[axis]);
    return names.joinIntoString (" ");
}

std::array<bool, HeadTracker::numAxes> readInvertedAxes (const juce::String& text)
{
    std::array<bool, HeadTracker::numAxes> inverted {};
    const auto names = juce::StringArray::fromTokens (text, " ", "");
    for (size_t axis = 0; axis < inverted.size(); ++axis)
        inverted[axis] = names.contains (axisNames[axis], true);
    return inverted;
}

HeadOrientation readOrientation (const juce::String& text)
{
    const auto numbers = juce::StringArray::fromTokens (text, " ", "");
    auto angle = [&numbers] (int i) { return i < numbers.size() ? numbers[i].getFloatValue() : 0.0f; };
    HeadOrientation o;
    o.yaw = HeadOrientation::wrappedAngle (angle (0)).value_or (0.0f);
    o.pitch = HeadOrientation::clampedPitch (angle (1)).value_or (0.0f);
    o.roll = HeadOrientation::wrappedAngle (angle (2)).value_or (0.0f);
    return o;
}

// <HeadphoneEq on="1" file="HD 650 ParametricEQ.txt" filters="Preamp: -6.1 dB&#10;Filter 1: ..."/>
// for a parametric EQ, whose filters travel with the session (an attribute, where line breaks are
// escaped and the document stays on one line); a WAV correction carries its path instead.
constexpr const char* headphoneEqOn = "on";
constexpr const char* headphoneEqFile = "file";
constexpr const char* headphoneEqPath = "path";
constexpr const char* headphoneEqFilters = "filters";

const char* nameOf (StateCodec::Tag tag)
{
    for (const auto& entry : tagNames)
        if (entry.tag == tag)
            return entry.name;
    jassertfalse;
    return "";
}

// The document of a state blob, or nothing. The header rules are those of JUCE's binary XML
// wrapper; the text is checked before JUCE's parser sees it, because that parser reads past
// the end of text that is not valid UTF-8 and never returns from a processing instruction
// inside an element, and a saved session can hold either.
std::unique_ptr<juce::XmlElement> parse (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return nullptr;

    const auto declared = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declared <= 0 || declared > std::numeric_limits<int>::max())
        return nullptr;

    const auto* text = static_cast<const char*> (data) + 8;
    const int length = (int) std::min<juce::int64> (declared, sizeInBytes - 8);
    if (! juce::CharPointer_UTF8::isValidString (text, length))
        return nullptr;

    // An XML declaration may open the document; no processing instruction may follow.
    std::string_view rest (text, (size_t) length);
    const auto first = rest.find_first_not_of (" \t\r\n");
    if (first != std::string_view::npos && rest.compare (first, 2, "<?") == 0)
    {
        const auto end = rest.find ("?>", first);
        if (end == std::string_view::npos)
            return nullptr;
        rest.remove_prefix (end + 2);
    }
    if (rest.find ("<?") != std::string_view::npos)
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text, length));
}

std::optional<StateCodec::Element> decode (const juce::XmlElement& element)
{
    const juce::String name = element.getTagName();
    for (const auto& entry : tagNames)
    {
        if (! name.equalsIgnoreCase (entry.name))
            continue;

        const juce::String text = element.getAllSubText();
        StateCodec::Element decoded;
        decoded.tag = entry.tag;
        switch (entry.tag)
        {
            case StateCodec::Tag::gain: decoded.gain = (float) text.getDoubleValue(); break;
            case StateCodec::Tag::inputConfiguration:
            case StateCodec::Tag::lfeLowpass: decoded.value = StateCodec::truncatedToInt (text.getDoubleValue()); break;
            case StateCodec::Tag::sofaPath: decoded.path = text; break;
            case StateCodec::Tag::hrirSource:
            case StateCodec::Tag::builtinVariant:
            case StateCodec::Tag::headTrackingOsc:
            case StateCodec::Tag::headTrackingOscPort:
            case StateCodec::Tag::headTrackingOscAllInterfaces:
            case StateCodec::Tag::headTrackingMidi: decoded.value = StateCodec::integerPrefix (text); break;
            case StateCodec::Tag::headTrackingInvert: decoded.axes = readInvertedAxes (text); break;
            case StateCodec::Tag::headTrackingReference: decoded.orientation = readOrientation (text); break;
            case StateCodec::Tag::windowScale: decoded.value = StateCodec::integerPrefix (text); break;
            case StateCodec::Tag::headphoneEq:
                decoded.headphoneEq.enabled = element.getIntAttribute (headphoneEqOn, 1) != 0;
                decoded.headphoneEq.fileName = element.getStringAttribute (headphoneEqFile);
                decoded.headphoneEq.path = element.getStringAttribute (headphoneEqPath);
                decoded.headphoneEq.filters = element.getStringAttribute (headphoneEqFilters);
                break;
        }
        return decoded;
    }
    return std::nullopt;
}
} // namespace

juce::MemoryBlock StateCodec::write (const Fields& fields)
{
    juce::XmlElement root ("Root");
    auto add = [&root] (Tag tag, const juce::String& text) { root.createNewChildElement (nameOf (tag))->addTextElement (text); };
    add (Tag::gain, juce::String ((double) fields.gain));
    add (Tag::inputConfiguration, juce::String (fields.inputConfiguration));
    add (Tag::lfeLowpass, juce::String (fields.lfeLowpass));
    add (Tag::sofaPath, fields.sofaPath);
    add (Tag::hrirSource, juce::String (fields.hrirSource));
    add (Tag::builtinVariant, juce::String (fields.builtinVariant));
    if (const auto& eq = fields.headphoneEq)
    {
        auto* element = root.createNewChildElement (nameOf (Tag::headphoneEq));
        element->setAttribute (headphoneEqOn, eq->enabled ? 1 : 0);
        element->setAttribute (headphoneEqFile, eq->fileName);
        if (eq->path.isNotEmpty())
            element->setAttribute (headphoneEqPath, eq->path);
        else
            element->setAttribute (headphoneEqFilters, eq->filters);
    }
    if (fields.windowScale != Fields().windowScale)
        add (Tag::windowScale, juce::String (fields.windowScale));

    const HeadTrackingSettings defaults;
    const auto& head = fields.headTracking;
    if (head.oscEnabled != defaults.oscEnabled)
        add (Tag::headTrackingOsc, juce::String ((int) head.oscEnabled));
    if (head.oscPort != defaults.oscPort)
        add (Tag::headTrackingOscPort, juce::String (head.oscPort));
    if (head.oscLocalhostOnly != defaults.oscLocalhostOnly)
        add (Tag::headTrackingOscAllInterfaces, juce::String ((int) ! head.oscLocalhostOnly));
    if (head.midiEnabled != defaults.midiEnabled)
        add (Tag::headTrackingMidi, juce::String ((int) head.midiEnabled));
    if (head.inverted != defaults.inverted)
        add (Tag::headTrackingInvert, invertedAxes (head.inverted));
    if (head.reference != defaults.reference)
        add (Tag::headTrackingReference, juce::String (head.reference.yaw) + " " + juce::String (head.reference.pitch) + " "
                                             + juce::String (head.reference.roll));

    // JUCE's binary XML wrapper, but with the text on one line and without a declaration.
    juce::MemoryBlock blob;
    {
        juce::MemoryOutputStream out (blob, false);
        out.writeInt ((int) stateMagic);
        out.writeInt (0);
        root.writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
        out.writeByte (0);
    }
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) blob.getSize() - 9);
    blob.copyFrom (&length, 4, sizeof (length));
    return blob;
}

std::optional<std::vector<StateCodec::Element>> StateCodec::read (const void* data, int sizeInBytes)
{
    const auto root = parse (data, sizeInBytes);
    if (root == nullptr)
        return std::nullopt;

    std::vector<Element> elements;
    for (auto* element : root->getChildIterator())
        if (auto decoded = decode (*element))
            elements.push_back (std::move (*decoded));
    return elements;
}

int StateCodec::integerPrefix (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 magnitude = 0;
    for (; p.isDigit(); ++p)
        magnitude = std::min<juce::int64> (magnitude * 10 + (*p - '0'), juce::int64 { 1 } << 32);

    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                            negative ? -magnitude : magnitude);
}

int StateCodec::truncatedToInt (double value)
{
    const auto single = (float) value;
    if (std::isnan (single))
        return 0;
    if (single >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (single < -2147483648.0f)
        return std::numeric_limits<int>::min();
    return (int) single;
}
} // namespace orvalune
