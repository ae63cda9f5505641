#pragma once

#include "hrir/HrirSet.h"

namespace orvalune
{
// Reads a SOFA file with the processor's own reader (HrirSet::readSofa) and tells the user what
// the file holds or why the reader refused it.
class SofaInspector
{
public:
    explicit SofaInspector (const juce::File& file);

    bool isAccepted() const noexcept { return verdict.accepted; }

    // Why the reader refused the file: the first problem it found, in the file's own terms.
    const juce::String& getRefusalReason() const noexcept { return verdict.refusalReason; }

    // One line per fact of an accepted set: measurements, length, rate, delays, directions.
    juce::StringArray describe() const;

private:
    HrirSet set;
    const HrirSet::Verdict verdict;
};
} // namespace orvalune
