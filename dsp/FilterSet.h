#pragma once

#include "dsp/Fft.h"
#include "dsp/LongPartitionStage.h"
#include "dsp/Partitioning.h"
#include "dsp/SplitSpectrum.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace orvalune
{
// Everything the convolution holds whose size depends on the partition count:
// the head's partition spectra of both ears for every direction and its frequency-domain delay
// line with one past input spectrum per direction and partition, and for long sets the stage
// of long partitions that follows the head. A set is allocated and filled off the audio thread
// and handed to the audio thread whole; its delay lines start silent.
class FilterSet
{
public:
    static constexpr int binStride = 520; // bins padded to a multiple of 8; the padding stays zero

    // The library is that of the long partitions' transforms, which the set carries.
    explicit FilterSet (int numPartitions, Fft::Library library = Fft::defaultLibrary());

    const PartitionLayout& getLayout() const noexcept { return layout; }
    int getNumPartitions() const noexcept { return layout.numPartitions; }
    int getHeadCount() const noexcept { return layout.headCount; }

    // Head partition p of the response of (ear, direction): the spectrum of taps 512p..512p+511.
    SplitSpectrum filter (int ear, int direction, int partition) noexcept;
    const SplitSpectrum filter (int ear, int direction, int partition) const noexcept;

    // Delay-line slot s of a direction: the spectrum of one past 512-sample input block.
    SplitSpectrum delayLine (int direction, int slot) noexcept;
    // Silences every slot of a direction's delay line.
    void clearDelayLine (int direction) noexcept;

    // The long partitions after the head; null when the set has none.
    LongPartitionStage* getLongStage() noexcept { return longStage.get(); }
    const LongPartitionStage* getLongStage() const noexcept { return longStage.get(); }

    // Bytes held, for memory reports.
    size_t getSizeInBytes() const noexcept;

private:
    SplitSpectrum at (std::vector<float>& store, size_t spectrumIndex) noexcept;

    PartitionLayout layout;
    std::vector<float> filters; // [ear][direction][head partition] x {re, im} x binStride
    std::vector<float> history; // [direction][slot] x {re, im} x binStride
    std::unique_ptr<LongPartitionStage> longStage;
};
} // namespace orvalune
