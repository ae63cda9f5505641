#pragma once

#include "dsp/FilterSet.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace orvalune
{
// Hands complete filter sets from the threads that build them to the audio thread.
//
// Three slots rotate like a triple buffer: the audio thread owns one (the active set), the
// publishing side owns one, and the third sits in `sharedSlot`, flagged fresh while it holds a
// set the audio thread has not taken yet. Exchanging slot indices is all the two sides share,
// so a takeover is O(1) and every set is allocated and freed off the audio thread. A set
// published while an earlier one still waits replaces it.
class FilterSetExchange
{
public:
    explicit FilterSetExchange (std::unique_ptr<FilterSet> initialSet);

    //==== audio thread ====
    FilterSet& active() noexcept { return *slots[(size_t) audioSlot]; }
    const FilterSet& active() const noexcept { return *slots[(size_t) audioSlot]; }

    // When a published set waits, makes it the active one and returns true. The retired set
    // goes to the publishing side at once: the caller must not touch it afterwards.
    bool takeOverPublished() noexcept;

    //==== any other thread; publishers are serialised among themselves ====
    void publish (std::unique_ptr<FilterSet> set);

    // True while a published set waits for the audio thread.
    bool isTakeoverPending() const noexcept;

    // Frees the set the audio thread retired at its last takeover, which otherwise stays
    // allocated until the next publish: after a switch from long to short filters it is the
    // largest thing the engine holds.
    void releaseRetired();

    // Bytes held in all three slots, for memory reports and tests.
    size_t getHeldBytes() const;

private:
    static constexpr int freshFlag = 4;
    static constexpr int slotMask = 3;

    void reclaimRetired();

    std::array<std::unique_ptr<FilterSet>, 3> slots;
    int audioSlot = 0;
    std::atomic<int> sharedSlot { 1 };

    mutable std::mutex publisherMutex;
    int publisherSlot = 2; // guarded by publisherMutex
};
} // namespace orvalune
