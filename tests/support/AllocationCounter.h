#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

// Replaces the global operator new and delete of the test binary whose one source includes this
// (only one may), so that every heap allocation of the process goes through them: directly or
// inside JUCE or the standard library. Only a thread that has set `counting` counts, so that a
// SOFA load on a thread of its own may allocate, as it may.
namespace orvalune::test
{
inline thread_local bool counting = false;
inline std::atomic<long> allocations { 0 };

inline void* countedAllocation (std::size_t size)
{
    if (counting)
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace orvalune::test

void* operator new (std::size_t size) { return orvalune::test::countedAllocation (size); }
void* operator new[] (std::size_t size) { return orvalune::test::countedAllocation (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
