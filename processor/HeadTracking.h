#pragma once

#include "processor/HeadTracker.h"
#include "processor/MidiHeadTrackingDecoder.h"
#include "processor/OscHeadTrackingReceiver.h"

#include <array>
#include <mutex>

namespace orvalune
{
// The head-tracking settings a session keeps.
struct HeadTrackingSettings
{
    static constexpr int defaultOscPort = 9000;

    bool oscEnabled = false;
    int oscPort = defaultOscPort;
    bool oscLocalhostOnly = true;
    bool midiEnabled = false;
    std::array<bool, HeadTracker::numAxes> inverted {};
    HeadOrientation reference; // the orientation last made straight ahead

    bool operator== (const HeadTrackingSettings& other) const noexcept
    {
        return oscEnabled == other.oscEnabled && oscPort == other.oscPort && oscLocalhostOnly == other.oscLocalhostOnly
               && midiEnabled == other.midiEnabled && inverted == other.inverted && reference == other.reference;
    }
};

// Everything about the listener's head: the tracker every source writes to, the OSC receiver
// and MIDI decoder that feed it, and the settings the user chose for them.
class HeadTracking
{
public:
    HeadTracking();

    HeadTracker& getTracker() noexcept { return tracker; }
    const HeadTracker& getTracker() const noexcept { return tracker; }

    //==== message thread (or a host's state thread) ====
    // Opens or closes the OSC port as the settings ask; returns the receiver's status.
    OscHeadTrackingReceiver::Status setOsc (bool enabled, int port, bool localhostOnly);
    void setMidiEnabled (bool enabled);
    void setInverted (HeadTracker::Axis axis, bool inverted);
    void recentre();
    void apply (const HeadTrackingSettings& settings);
    // The reference follows recentring from any source.
    HeadTrackingSettings getSettings() const;

    OscHeadTrackingReceiver::Status getOscStatus() const;
    const OscHeadTrackingReceiver& getOscReceiver() const noexcept { return osc; }

    //==== audio thread ====
    void readMidi (const juce::MidiBuffer& midi) noexcept;

private:
    HeadTracker tracker;
    MidiHeadTrackingDecoder midiDecoder;
    std::atomic<bool> midiEnabled { false };

    mutable std::mutex settingsMutex; // never taken on the audio thread
    HeadTrackingSettings settings;
    OscHeadTrackingReceiver osc { tracker };
};
} // namespace orvalune
