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

HeadParameterSync::~HeadParameterSync()
{
    stopTimer();
    setTouching (false);
}

void HeadParameterSync::timerCallback()
{
    const auto count = tracker.getReceivedCount();
    if (count == shownCount)
    {
        if (touching && ++quietUpdates >= gestureEndMs * updatesPerSecond / 1000)
            setTouching (false);
        return;
    }
    shownCount = count;
    quietUpdates = 0;
    setTouching (true);

    const auto received = tracker.getReceived();
    parameters[0]->showReceived (received.yaw);
    parameters[1]->showReceived (received.pitch);
    parameters[2]->showReceived (received.roll);
}

void HeadParameterSync::setTouching (bool shouldTouch)
{
    if (touching == shouldTouch)
        return;
    touching = shouldTouch;
    for (auto* parameter : parameters)
        touching ? parameter->beginChangeGesture() : parameter->endChangeGesture();
}
} // namespace orvalune
