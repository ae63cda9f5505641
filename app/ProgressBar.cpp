#include "app/ProgressBar.h"

#include <unistd.h>

#include <cstdio>

namespace orvalune
{
ProgressBar::ProgressBar (bool enabled) : active (enabled && isatty (STDERR_FILENO) != 0) {}

ProgressBar::~ProgressBar()
{
    clear();
}

void ProgressBar::update (juce::int64 done, juce::int64 total)
{
    if (! active || total <= 0)
        return;

    const juce::uint32 now = juce::Time::getMillisecondCounter();
    if (drawn && now - lastDrawMs < 100 && done < total)
        return;
    lastDrawMs = now;
    drawn = true;

    const double fraction = juce::jlimit (0.0, 1.0, (double) done / (double) total);
    const int filled = juce::roundToInt (fraction * width);
    const std::string bar = std::string ((size_t) filled, '#') + std::string ((size_t) (width - filled), '-');
    std::fprintf (stderr, "\r[%s] %3d%%", bar.c_str(), juce::roundToInt (fraction * 100.0));
    std::fflush (stderr);
}

void ProgressBar::clear()
{
    if (! drawn)
        return;
    std::fprintf (stderr, "\r%*s\r", width + 8, "");
    std::fflush (stderr);
    drawn = false;
}
} // namespace orvalune
