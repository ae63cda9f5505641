#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own step of the message loop (what runDispatchLoopUntil() runs, which this build of
// JUCE leaves out along with modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace orvalune::test
{
// Runs the message loop for a while, as a host's message thread does, so that timers fire.
inline void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace orvalune::test
