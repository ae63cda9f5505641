#include "app/MetadataNodeName.h"

#include <spa/utils/json.h>

#include <cstring>

namespace orvalune
{
juce::String MetadataNodeName::parse (const char* value)
{
    if (value == nullptr)
        return {};
    const size_t length = strnlen (value, maxValueLength + 1);
    if (length > maxValueLength)
        return {};

    spa_json document, object;
    spa_json_init (&document, value, length);
    if (spa_json_enter_object (&document, &object) <= 0)
        return {};

    char key[64];
    while (spa_json_get_string (&object, key, sizeof (key)) > 0)
    {
        const char* item = nullptr;
        const int itemLength = spa_json_next (&object, &item);
        if (itemLength <= 0)
            return {};
        if (std::strcmp (key, "name") != 0)
            continue;

        char name[maxValueLength + 1];
        if (! spa_json_is_string (item, itemLength) || spa_json_parse_stringn (item, itemLength, name, (int) sizeof (name)) <= 0)
            return {};
        // JUCE reads past the end of text that is not valid UTF-8.
        const int nameLength = (int) strnlen (name, sizeof (name));
        if (! juce::CharPointer_UTF8::isValidString (name, nameLength))
            return {};
        const juce::String result = juce::String::fromUTF8 (name, nameLength);
        for (const auto c : result)
            if (c < 0x20 || c == 0x7f)
                return {};
        return result;
    }
    return {};
}
} // namespace orvalune
