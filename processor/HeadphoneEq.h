#pragma once

#include "dsp/HeadphoneEqStage.h"
#include "processor/HeadphoneEqSource.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace orvalune
{
// The user's headphone correction: which file is in force, whether it is switched on, and what
// the last request came to. Files are read on the caller's thread or on a background thread of
// its own; either way the correction is made for the session's rate and published to the audio
// thread's HeadphoneEqStage, which cross-fades to it. A refused file leaves the correction in
// force as it was.
class HeadphoneEq
{
public:
    struct Status
    {
        enum class Request
        {
            none,
            loading,
            loaded,
            refused
        };

        Request request = Request::none;
        juce::String requestedName;   // of the file loading, loaded or refused
        juce::String refusal;         // when refused
        juce::String description;     // of the correction in force; empty when there is none
        juce::String fileName;        // of the correction in force
        bool enabled = true;
        juce::StringArray notes;      // what the reader ignored in the file in force
        bool isSet() const noexcept { return description.isNotEmpty(); }
    };

    // What a session stores: the filters of a text EQ, the path of a WAV correction.
    struct Saved
    {
        bool enabled = true;
        juce::String fileName;
        juce::String path;    // impulse responses only
        juce::String filters; // parametric EQ only
    };

    // `sessionChanged` runs, on the changing thread, after each change that the saved state holds.
    HeadphoneEq (HeadphoneEqStage& stage, std::function<void()> sessionChanged);
    ~HeadphoneEq();

    // On the caller's thread: true when the file was accepted and is now in force.
    bool load (const juce::String& path);
    // Returns at once; of several loads asked for, the last one wins.
    void loadInBackground (const juce::String& path);
    void setEnabled (bool shouldBeOn);
    void clear();
    void setSampleRate (double sampleRate);

    Status getStatus() const;
    // Counts every change of the status.
    juce::uint32 getChangeCount() const noexcept { return changeCount.load (std::memory_order_acquire); }

    std::optional<Saved> save() const;
    // From a session: a WAV correction whose file is missing is refused with the reason shown.
    void restore (const Saved& saved);
    // A session without a correction: none, without telling the host.
    void restoreNone();

private:
    void loadRequested (const juce::String& path, juce::uint64 ticket, bool notify);
    // Makes the source the one in force when it suits the rate; false, with the status
    // refused, when it does not. Under the lock.
    bool adoptLocked (std::optional<HeadphoneEqSource> source, const juce::String& name, const juce::String& readRefusal);
    void publishLocked();
    void reset (bool notify);
    void changed (bool notify);

    HeadphoneEqStage& stage;
    const std::function<void()> sessionChanged;

    mutable std::mutex mutex; // guards everything below, and serialises publishing
    std::optional<HeadphoneEqSource> source;
    Status status;
    double sampleRate = 48000.0;

    std::atomic<juce::uint64> requests { 0 };
    std::atomic<juce::uint32> changeCount { 0 };
    // Last, so that it is destroyed first: its jobs use everything above.
    juce::ThreadPool loader { 1 };
};
} // namespace orvalune
