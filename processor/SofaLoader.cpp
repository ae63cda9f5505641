#include "processor/SofaLoader.h"

namespace orvalune
{
SofaLoader::SofaLoader (Load loadToRun) : load (std::move (loadToRun)) {}

SofaLoader::~SofaLoader()
{
    {
        const std::lock_guard<std::mutex> guard (mutex);
        stopping = true;
    }
    wake.notify_one();
    if (thread.joinable())
        thread.join();
}

void SofaLoader::request (const juce::String& path, juce::uint64 ticket)
{
    {
        const std::lock_guard<std::mutex> guard (mutex);
        pending = true;
        pendingPath = path;
        pendingTicket = ticket;
        if (! thread.joinable())
            thread = std::thread ([this] { run(); });
    }
    wake.notify_one();
}

void SofaLoader::run()
{
    std::unique_lock<std::mutex> guard (mutex);
    for (;;)
    {
        wake.wait (guard, [this] { return pending || stopping; });
        if (stopping)
            return;

        const juce::String path = pendingPath;
        const juce::uint64 ticket = pendingTicket;
        pending = false;
        guard.unlock();
        load (path, ticket);
        guard.lock();
    }
}
} // namespace orvalune
