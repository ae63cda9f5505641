#include "processor/HeadParameterSync.h"

namespace orvalune
{
namespace
{
constexpr int updatesPerSecond = 30;
}

HeadParameterSync::HeadParameterSync (const HeadTracker& trackerToShow,
                                      std::array<HeadAngleParameter*, HeadTracker::numAxes> parametersToSet)
    : tracker (trackerToShow), parameters (parametersToSet)
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimerHz (updatesPerSecond);
}

void HeadParameterSync::timerCallback()
{
    const auto count = tracker.getReceivedCount();
    if (count == shownCount)
        return;
    shownCount = count;

    const auto received = tracker.getReceived();
    parameters[0]->showReceived (received.yaw);
    parameters[1]->showReceived (received.pitch);
    parameters[2]->showReceived (received.roll);
}
} // namespace orvalune
