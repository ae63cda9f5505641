#pragma once

#include "processor/HeadAngleParameter.h"
#include "processor/HeadTracker.h"

#include <array>

namespace orvalune
{
// Shows the host the angles that reached the processor through OSC, MIDI or the window, by
// setting its Yaw, Pitch and Roll parameters from the message thread. The audio has long
// followed them by then: this only keeps the host's view (and any automation it records) in
// step. A tracked movement is one change gesture on all three, from its first angle until
// none has come for gestureEndMs, so that a host in Touch or Write mode records it as
// automation. Runs only where there is a message thread.
class HeadParameterSync : private juce::Timer
{
public:
    static constexpr int gestureEndMs = 500;

    HeadParameterSync (const HeadTracker& tracker, std::array<HeadAngleParameter*, HeadTracker::numAxes> parameters);
    ~HeadParameterSync() override;

private:
    void timerCallback() override;
    void setTouching (bool touching);

    const HeadTracker& tracker;
    const std::array<HeadAngleParameter*, HeadTracker::numAxes> parameters;
    std::uint32_t shownCount = 0;
    bool touching = false;
    int quietUpdates = 0; // since the last angle, while touching
};
} // namespace orvalune
