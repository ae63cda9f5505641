#include "app/SofaInspector.h"

#include "dsp/FilterBankBuilder.h"

#include <algorithm>

namespace orvalune
{
namespace
{
juce::String range (const std::vector<float>& values, const juce::String& unit)
{
    const auto [low, high] = std::minmax_element (values.begin(), values.end());
    return (*low == *high ? juce::String (*low, 1) : juce::String (*low, 1) + " to " + juce::String (*high, 1)) + " " + unit;
}
} // namespace

SofaInspector::SofaInspector (const juce::File& file) : verdict (set.readSofa (file.getFullPathName())) {}

juce::StringArray SofaInspector::describe() const
{
    juce::StringArray lines;
    const int m = set.measurementCount;
    lines.add ("measurements (M):  " + juce::String (m));
    lines.add ("samples (N):       " + juce::String (set.irLength)
               + (set.irLength > partition::maxTaps ? " (renders use the first " + juce::String (partition::maxTaps) + ")"
                                                            : juce::String()));
    lines.add ("sampling rate:     " + juce::String (set.sampleRate) + " Hz");

    const auto [lowDelay, highDelay] = std::minmax_element (set.delays.begin(), set.delays.end());
    juce::String delays;
    if (*highDelay == 0)
        delays = "none";
    else
    {
        bool uniform = true;
        for (int i = 0; i < m; ++i)
            uniform &= set.delays[(size_t) (2 * i)] == set.delays[0] && set.delays[(size_t) (2 * i + 1)] == set.delays[1];
        delays = uniform ? "left " + juce::String (set.delays[0]) + ", right " + juce::String (set.delays[1]) + " samples for every measurement"
                         : juce::String (*lowDelay) + " to " + juce::String (*highDelay) + " samples, per measurement";
    }
    lines.add ("delays:            " + delays);
    lines.add ("azimuth:           " + range (set.azimuths, "degrees (counter-clockwise, 90 = left)"));
    lines.add ("elevation:         " + range (set.elevations, "degrees"));
    lines.add ("distance:          " + range (set.distances, "m"));
    return lines;
}
} // namespace orvalune
