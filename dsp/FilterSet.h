#pragma once

#include "dsp/Partitioning.h"
#include "dsp/SplitSpectrum.h"

#include <cstddef>
#include <vector>

namespace orvalune
{
// Everything the convolution holds whose size depends on the partition count:
// the partition spectra of both ears for every direction, and the frequency-domain delay line
// with one past input spectrum per direction and partition. A set is allocated and filled
// off the audio thread and handed to the audio thread whole; its delay line starts silent.
class FilterSet
{
public:
    static constexpr int binStride = 520; // bins padded to a multiple of 8; the padding stays zero

    explicit FilterSet (int numPartitions);

    int getNumPartitions() const noexcept { return numPartitions; }

    // Partition p of the response of (ear, direction): the spectrum of taps 512p..512p+511.
    SplitSpectrum filter (int ear, int direction, int partition) noexcept;
    const SplitSpectrum filter (int ear, int direction, int partition) const noexcept;

    // Delay-line slot s of a direction: the spectrum of one past 512-sample input block.
    SplitSpectrum delayLine (int direction, int slot) noexcept;

    // Bytes held, for memory reports.
    size_t getSizeInBytes() const noexcept { return (filters.size() + history.size()) * sizeof (float); }

private:
    SplitSpectrum at (std::vector<float>& store, size_t spectrumIndex) noexcept;

    int numPartitions;
    std::vector<float> filters; // [ear][direction][partition] x {re, im} x binStride
    std::vector<float> history; // [direction][slot] x {re, im} x binStride
};
} // namespace orvalune
