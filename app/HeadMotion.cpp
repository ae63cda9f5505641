#include "app/HeadMotion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace orvalune
{
namespace
{
std::optional<double> finiteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE"))
        return std::nullopt;
    const std::string s = trimmed.toStdString();
    char* end = nullptr;
    const double value = std::strtod (s.c_str(), &end);
    if (*end != '\0' || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

float lerp (float a, float b, double fraction) noexcept
{
    return (float) ((double) a + ((double) b - (double) a) * fraction);
}
} // namespace

HeadMotion::HeadMotion (const HeadOrientation& still) : keyframes { Keyframe { 0.0, still } } {}

bool HeadMotion::parse (const juce::String& text, HeadMotion& motion, juce::String& error)
{
    motion.keyframes.clear();
    const auto lines = juce::StringArray::fromLines (text);
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        const juce::String where = "line " + juce::String (i + 1);
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;
        if (motion.keyframes.empty() && line.removeCharacters (" \t").equalsIgnoreCase ("seconds,yaw,pitch,roll"))
            continue;

        const auto fields = juce::StringArray::fromTokens (line, ",", "");
        if (fields.size() != 4)
        {
            error = where + ": expected 'seconds,yaw,pitch,roll', found '" + line + "'";
            return false;
        }
        std::array<double, 4> values {};
        for (int f = 0; f < 4; ++f)
        {
            const auto value = finiteNumber (fields[f]);
            if (! value)
            {
                error = where + ": '" + fields[f].trim() + "' is not a number";
                return false;
            }
            values[(size_t) f] = *value;
        }
        if (values[0] < 0.0 || (! motion.keyframes.empty() && values[0] < motion.keyframes.back().seconds))
        {
            error = where + ": the time " + fields[0].trim() + " s is before the row above it or below 0";
            return false;
        }
        Keyframe keyframe;
        keyframe.seconds = values[0];
        keyframe.orientation.yaw = (float) values[1];
        keyframe.orientation.pitch = (float) values[2];
        keyframe.orientation.roll = (float) values[3];
        motion.keyframes.push_back (keyframe);
    }
    if (motion.keyframes.empty())
    {
        error = "no rows of 'seconds,yaw,pitch,roll'";
        return false;
    }
    return true;
}

HeadOrientation HeadMotion::at (double seconds) const noexcept
{
    if (keyframes.empty())
        return {};
    const auto next = std::upper_bound (keyframes.begin(), keyframes.end(), seconds,
                                        [] (double t, const Keyframe& k) { return t < k.seconds; });
    if (next == keyframes.begin())
        return keyframes.front().orientation;
    if (next == keyframes.end())
        return keyframes.back().orientation;

    const auto& a = *(next - 1);
    const auto& b = *next;
    const double fraction = (seconds - a.seconds) / (b.seconds - a.seconds);
    HeadOrientation o;
    o.yaw = lerp (a.orientation.yaw, b.orientation.yaw, fraction);
    o.pitch = lerp (a.orientation.pitch, b.orientation.pitch, fraction);
    o.roll = lerp (a.orientation.roll, b.orientation.roll, fraction);
    return o;
}
} // namespace orvalune
