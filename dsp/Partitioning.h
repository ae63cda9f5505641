#pragma once

// The sizes every part of the convolution agrees on: filters are cut into partitions of one
// length, each transformed with a real FFT of twice that length (the upper half zero), and the
// engine's output lags its input by one partition.

namespace orvalune
{
namespace partition
{
constexpr int length = 512;
constexpr int fftSize = 2 * length;
constexpr int numBins = fftSize / 2 + 1; // DC to Nyquist
constexpr int maxCount = 100;
constexpr int maxTaps = maxCount * length; // 51200
} // namespace partition

// The longest block any stage processes in one call; every work buffer is this long.
constexpr int maxBlockSize = 8192;

// Samples between a sample entering the engine and its first contribution to the output.
constexpr int engineLatency = partition::length;
} // namespace orvalune
