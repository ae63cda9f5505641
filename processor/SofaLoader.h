#pragma once

#include "dsp/FilterBankUpdater.h"
#include "processor/SettingsExchange.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orvalune
{
// Everything that changes the filters the engine hears: the measured set of a SOFA file and
// the rebuilds that follow a change of source, variant or rate. Never called on the audio
// thread; the filters reach the engine through its lock-free filter-set exchange.
//
// Builds are serialised, so the last change asked for is the one in force. Files are read
// without holding that lock, on the caller's thread or on a thread of the loader's own, so
// that other changes do not wait for a file; of several files asked for the last one wins,
// and a load overtaken while it read is dropped. The state of the measured set reaches the
// settings only once its filters are published, so that whoever sees it loaded also hears it.
class SofaLoader
{
public:
    SofaLoader (SettingsExchange& settings, FilterSetExchange& filterSets);
    // Waits for a running load, drops a waiting one.
    ~SofaLoader();

    // Builds the filters of the settings' source, variant and sample rate.
    void updateFilterBank();
    // Reads the file into the measured set on the caller's thread. An empty path unloads the
    // set. Only a later updateFilterBank() with the SOFA source makes the set heard.
    HrirSet::Verdict load (const juce::String& path);
    // Returns at once: shows the file as loading, then reads it and builds the filters on the
    // loader's thread, which starts with the first request.
    void loadInBackground (const juce::String& path);

private:
    HrirSet::Verdict loadMeasuredSet (const juce::String& path, juce::uint64 ticket, bool build);
    void updateFilterBankLocked();
    void run();

    SettingsExchange& settings;

    std::mutex hrirMutex;
    FilterBankUpdater filterBank; // guarded by hrirMutex
    std::atomic<juce::uint64> requests { 0 }; // the ticket of the latest file asked for

    // The background thread's hand-over: the one request waiting to run.
    std::mutex queueMutex;
    std::condition_variable wake;
    bool pending = false;
    bool stopping = false;
    juce::String pendingPath;
    juce::uint64 pendingTicket = 0;
    std::thread thread;
};
} // namespace orvalune
