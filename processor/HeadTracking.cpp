#include "processor/HeadTracking.h"

namespace orvalune
{
HeadTracking::HeadTracking() = default;

OscHeadTrackingReceiver::Status HeadTracking::setOsc (bool enabled, int port, bool localhostOnly)
{
    const std::lock_guard<std::mutex> lock (settingsMutex);
    const bool changed = enabled != settings.oscEnabled || port != settings.oscPort || localhostOnly != settings.oscLocalhostOnly;
    settings.oscEnabled = enabled;
    settings.oscPort = port;
    settings.oscLocalhostOnly = localhostOnly;

    // A port that was in use may have come free: asking again for the same one retries.
    if (! enabled)
        osc.close();
    else if (changed || osc.getStatus() != OscHeadTrackingReceiver::Status::listening)
        osc.open (port, localhostOnly);
    return osc.getStatus();
}

void HeadTracking::setMidiEnabled (bool enabled)
{
    const std::lock_guard<std::mutex> lock (settingsMutex);
    settings.midiEnabled = enabled;
    midiEnabled.store (enabled, std::memory_order_release);
}

void HeadTracking::setInverted (HeadTracker::Axis axis, bool inverted)
{
    const std::lock_guard<std::mutex> lock (settingsMutex);
    settings.inverted[(size_t) axis] = inverted;
    tracker.setInverted (axis, inverted);
}

void HeadTracking::recentre()
{
    tracker.recentre();
}

void HeadTracking::apply (const HeadTrackingSettings& newSettings)
{
    setMidiEnabled (newSettings.midiEnabled);
    for (int axis = 0; axis < HeadTracker::numAxes; ++axis)
        setInverted (static_cast<HeadTracker::Axis> (axis), newSettings.inverted[(size_t) axis]);
    tracker.setReference (newSettings.reference);
    setOsc (newSettings.oscEnabled, newSettings.oscPort, newSettings.oscLocalhostOnly);
}

HeadTrackingSettings HeadTracking::getSettings() const
{
    const std::lock_guard<std::mutex> lock (settingsMutex);
    auto current = settings;
    current.reference = tracker.getReference();
    return current;
}

OscHeadTrackingReceiver::Status HeadTracking::getOscStatus() const
{
    const std::lock_guard<std::mutex> lock (settingsMutex);
    return osc.getStatus();
}

void HeadTracking::readMidi (const juce::MidiBuffer& midi) noexcept
{
    if (midiEnabled.load (std::memory_order_acquire))
        midiDecoder.read (midi, tracker);
}
} // namespace orvalune
