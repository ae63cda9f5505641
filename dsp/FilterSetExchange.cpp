#include "dsp/FilterSetExchange.h"

namespace orvalune
{
FilterSetExchange::FilterSetExchange (std::unique_ptr<FilterSet> initialSet)
{
    slots[(size_t) audioSlot] = std::move (initialSet);
}

bool FilterSetExchange::takeOverPublished() noexcept
{
    if ((sharedSlot.load (std::memory_order_acquire) & freshFlag) == 0)
        return false;

    audioSlot = sharedSlot.exchange (audioSlot, std::memory_order_acq_rel) & slotMask;
    return true;
}

void FilterSetExchange::publish (std::unique_ptr<FilterSet> set)
{
    const std::lock_guard<std::mutex> lock (publisherMutex);
    reclaimRetired();

    // What comes back is either a set the audio thread has retired or an earlier one it never
    // took; both are freed here, off the audio thread.
    slots[(size_t) publisherSlot] = std::move (set);
    const int previous = sharedSlot.exchange (publisherSlot | freshFlag, std::memory_order_acq_rel);
    publisherSlot = previous & slotMask;
    slots[(size_t) publisherSlot].reset();
}

bool FilterSetExchange::isTakeoverPending() const noexcept
{
    return (sharedSlot.load (std::memory_order_acquire) & freshFlag) != 0;
}

void FilterSetExchange::releaseRetired()
{
    const std::lock_guard<std::mutex> lock (publisherMutex);
    reclaimRetired();
}

void FilterSetExchange::reclaimRetired()
{
    // Without the fresh flag only the publishing side writes the shared slot, so this exchange
    // cannot race with a takeover; the audio thread never looks at a slot it has not been offered.
    if (isTakeoverPending())
        return;

    publisherSlot = sharedSlot.exchange (publisherSlot, std::memory_order_acq_rel) & slotMask;
    slots[(size_t) publisherSlot].reset();
}

size_t FilterSetExchange::getHeldBytes() const
{
    const std::lock_guard<std::mutex> lock (publisherMutex);
    size_t bytes = 0;
    for (const auto& slot : slots)
        if (slot != nullptr)
            bytes += slot->getSizeInBytes();
    return bytes;
}
} // namespace orvalune
