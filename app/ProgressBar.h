#pragma once

#include <juce_core/juce_core.h>

namespace orvalune
{
// A one-line progress bar on stderr, drawn only when stderr is a terminal, so that logs and
// pipes get no carriage-return clutter.
class ProgressBar
{
public:
    // `enabled` false keeps the bar silent whatever stderr is (--quiet).
    explicit ProgressBar (bool enabled);
    ~ProgressBar();

    // Redraws at most ten times a second.
    void update (juce::int64 done, juce::int64 total);

    // Removes the bar, so that the summary starts on a clean line.
    void clear();

private:
    static constexpr int width = 40;

    bool active;
    bool drawn = false;
    juce::uint32 lastDrawMs = 0;
};
} // namespace orvalune
