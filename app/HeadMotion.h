#pragma once

#include "dsp/HeadOrientation.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace orvalune
{
// The listener's head over the length of a render: one orientation held throughout, or a
// path through timed orientations, moving linearly between them and held after the last. The
// angles are taken as written between rows, so a path from yaw 170 to 190 turns 20 degrees
// through the back rather than 340 the other way.
class HeadMotion
{
public:
    struct Keyframe
    {
        double seconds = 0.0;
        HeadOrientation orientation;
    };

    HeadMotion() = default;
    explicit HeadMotion (const HeadOrientation& still);

    // Rows of "seconds,yaw,pitch,roll" (degrees; times from 0, not decreasing). Blank lines,
    // lines starting with '#' and a first line naming the columns are skipped. Returns false
    // with `error` naming the line of the first malformed row.
    static bool parse (const juce::String& text, HeadMotion& motion, juce::String& error);

    HeadOrientation at (double seconds) const noexcept;
    bool isStill() const noexcept { return keyframes.size() <= 1; }

private:
    std::vector<Keyframe> keyframes;
};
} // namespace orvalune
