#pragma once

#include "hrir/HrirSet.h"

namespace orvalune
{
// Reads a SOFA file with the processor's own reader (HrirSet::readSofa), which only says
// whether it accepts the file, and tells the user what the file holds or why it was refused.
class SofaInspector
{
public:
    explicit SofaInspector (const juce::File& file);

    bool isAccepted() const noexcept { return set.isLoaded(); }

    // Why the reader refused the file: the first requirement the file visibly breaks.
    const juce::String& getRefusalReason() const noexcept { return refusalReason; }

    // One line per fact of an accepted set: measurements, length, rate, delays, directions.
    juce::StringArray describe() const;

private:
    static juce::String diagnose (const juce::File& file);

    HrirSet set;
    juce::String refusalReason;
};
} // namespace orvalune
