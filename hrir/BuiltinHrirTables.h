#pragma once

#include "grid/VirtualSpeakerGrid.h"
#include "hrir/HrirSource.h"

namespace orvalune
{
// The built-in responses: five sample-rate buckets times two variants, each an HRIR table
// laid out [ear][direction][tap] with tapsPerRow taps per row (taps past a response's length
// are zero). The convolution takes a row as one partition; it checks the two lengths agree.
namespace builtin
{
constexpr int tapsPerRow = 512;
constexpr int tableSize = ear::count * grid::numDirections * tapsPerRow; // 75776 floats
constexpr int numRateBuckets = 5;
constexpr int numVariants = 2;

// Exclusive upper bounds of the first four buckets, in Hz.
constexpr int bucketUpperBounds[numRateBuckets - 1] = { 46000, 68000, 92000, 144000 };
// The rate each bucket's tables are sampled at, and their response length.
constexpr int bucketSampleRates[numRateBuckets] = { 44100, 48000, 88200, 96000, 192000 };
constexpr int bucketResponseLengths[numRateBuckets] = { 118, 128, 236, 256, 512 };

constexpr int rowOffset (int earIndex, int direction) noexcept
{
    return (earIndex * grid::numDirections + direction) * tapsPerRow;
}

// 0..4: below 46000, 68000, 92000, 144000 Hz, and the rest.
int rateBucket (int sampleRate) noexcept;

// The table of one bucket (0..4) and variant (0 = mirror-exact, 1 = measured).
const float* table (int bucket, int variant) noexcept;

// The table for a host rate and variant, or null for a variant that names no table (the
// working table is then kept as it is). No built-in table is ever resampled.
const float* tableFor (int sampleRate, BuiltinVariant variant) noexcept;

// The rate the tables chosen for a host rate are sampled at.
inline int tableSampleRate (int sampleRate) noexcept { return bucketSampleRates[rateBucket (sampleRate)]; }

// The table the engine starts from before any rate is known: 44.1 kHz, variant 0.
inline const float* defaultTable() noexcept { return table (0, 0); }
} // namespace builtin
} // namespace orvalune
