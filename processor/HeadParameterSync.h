#pragma once

#include "processor/HeadAngleParameter.h"
#include "processor/HeadTracker.h"

#include <array>

namespace orvalune
{
// Shows the host the angles that reached the processor through OSC, MIDI or the window, by
// setting its Yaw, Pitch and Roll parameters from the message thread. The audio has long
// followed them by then: this only keeps the host's view (and any automation it records) in
// step. Runs only where there is a message thread.
class HeadParameterSync : private juce::Timer
{
public:
    HeadParameterSync (const HeadTracker& tracker, std::array<HeadAngleParameter*, HeadTracker::numAxes> parameters);

private:
    void timerCallback() override;

    const HeadTracker& tracker;
    const std::array<HeadAngleParameter*, HeadTracker::numAxes> parameters;
    std::uint32_t shownCount = 0;
};
} // namespace orvalune
