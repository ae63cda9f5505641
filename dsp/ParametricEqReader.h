#pragma once

#include "dsp/ParametricEq.h"

#include <optional>

namespace orvalune
{
// Reads parametric-EQ text in the syntax the public headphone measurement collections write:
//
//     Preamp: -6.1 dB
//     Filter 1: ON PK Fc 105 Hz Gain -2.3 dB Q 0.70
//
// Filter types PK (or PEQ), LS, HS, LSC, HSC (shelves, with a Q, a slope such as "LSC 6 dB", or
// neither, which is the 12 dB slope), LP, HP (a Butterworth Q), LPQ, HPQ (with Q) and NO (notch,
// Q 30 unless given). "BW Oct n" may stand for the Q. A comma may be the decimal mark. Filters
// marked OFF are skipped; comments (#) and lines of other commands are ignored, those with a note.
class ParametricEqReader
{
public:
    static constexpr int maxTextBytes = 1 << 20;
    static constexpr double maxGainDb = 30.0;
    static constexpr double defaultNotchQ = 30.0;

    struct Result
    {
        std::optional<ParametricEq> eq; // none when refused
        juce::String refusal;           // "line 7: unknown filter type 'BP'"
        juce::StringArray notes;        // what was ignored, line by line
    };

    static Result read (const juce::String& text);
};
} // namespace orvalune
