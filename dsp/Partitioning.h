#pragma once

// The sizes every part of the convolution agrees on: filters are cut into partitions of one
// length, each transformed with a real FFT of twice that length (the upper half zero), and the
// engine's output lags its input by one partition.
//
// Long sets keep the first partitions at that length and cut the rest into long partitions of
// longFactor short ones, each transformed with an FFT of twice its length: per sample they cost
// a long partition's share of the memory traffic, which bounds the step with long filters.

namespace orvalune
{
namespace partition
{
constexpr int length = 512;
constexpr int fftSize = 2 * length;
constexpr int numBins = fftSize / 2 + 1; // DC to Nyquist
constexpr int maxCount = 100;
constexpr int maxTaps = maxCount * length; // 51200

constexpr int longFactor = 8;
constexpr int longLength = longFactor * length;
constexpr int longFftSize = 2 * longLength;
constexpr int longNumBins = longFftSize / 2 + 1;

// A long block is complete longFactor - 1 steps after it began; its output is first read
// headCount steps after it began. The work between is spread over longFactor steps, which
// needs at least this many short partitions ahead of the first long one.
constexpr int minHeadCount = 2 * longFactor - 2;
// Two long partitions at least: with one, the block being gathered would land in the slot the
// previous block's work still reads.
constexpr int minLongCount = 2;
} // namespace partition

// How a set of numPartitions short partitions' worth of taps is cut: headCount short partitions,
// then longCount long ones. Sets too short to pay for long partitions are all head.
struct PartitionLayout
{
    int numPartitions = 1;
    int headCount = 1;
    int longCount = 0;

    static constexpr PartitionLayout forCount (int numPartitions) noexcept
    {
        using namespace partition;
        if (numPartitions < minHeadCount + minLongCount * longFactor)
            return { numPartitions, numPartitions, 0 };

        // The head takes the remainder, so that the long partitions hold no unused taps.
        const int head = minHeadCount + (numPartitions - minHeadCount) % longFactor;
        return { numPartitions, head, (numPartitions - head) / longFactor };
    }

    int firstLongTap() const noexcept { return headCount * partition::length; }
};

// The longest block any stage processes in one call; every work buffer is this long.
constexpr int maxBlockSize = 8192;

// Samples between a sample entering the engine and its first contribution to the output.
constexpr int engineLatency = partition::length;
} // namespace orvalune
