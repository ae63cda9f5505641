#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orvalune
{
// Runs SOFA loads on a thread of its own, one at a time, so that the caller never waits for a
// file to be read and a filter bank to be built. A request made while another waits replaces
// it: of several requests only the running one and the last finish. The thread starts with the
// first request; destruction waits for the running load, drops a waiting one, and joins.
class SofaLoader
{
public:
    using Load = std::function<void (const juce::String& path, juce::uint64 ticket)>;

    explicit SofaLoader (Load loadToRun);
    ~SofaLoader();

    void request (const juce::String& path, juce::uint64 ticket);

private:
    void run();

    const Load load;
    std::mutex mutex;
    std::condition_variable wake;
    bool pending = false;
    bool stopping = false;
    juce::String pendingPath;
    juce::uint64 pendingTicket = 0;
    std::thread thread;
};
} // namespace orvalune
