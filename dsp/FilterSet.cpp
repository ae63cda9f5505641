#include "dsp/FilterSet.h"

#include "grid/VirtualSpeakerGrid.h"

#include <algorithm>

namespace orvalune
{
namespace
{
constexpr size_t floatsPerSpectrum = 2 * (size_t) FilterSet::binStride;
} // namespace

FilterSet::FilterSet (int partitionCount, Fft::Library library)
    : layout (PartitionLayout::forCount (std::max (1, partitionCount))),
      filters ((size_t) ear::count * grid::numDirections * (size_t) layout.headCount * floatsPerSpectrum, 0.0f),
      history ((size_t) grid::numDirections * (size_t) layout.headCount * floatsPerSpectrum, 0.0f)
{
    if (layout.longCount > 0)
        longStage = std::make_unique<LongPartitionStage> (layout.longCount, layout.headCount, library);
}

SplitSpectrum FilterSet::filter (int ear, int direction, int partition) noexcept
{
    const size_t response = (size_t) ear * grid::numDirections + (size_t) direction;
    return at (filters, response * (size_t) layout.headCount + (size_t) partition);
}

const SplitSpectrum FilterSet::filter (int ear, int direction, int partition) const noexcept
{
    return const_cast<FilterSet*> (this)->filter (ear, direction, partition);
}

SplitSpectrum FilterSet::delayLine (int direction, int slot) noexcept
{
    return at (history, (size_t) direction * (size_t) layout.headCount + (size_t) slot);
}

void FilterSet::clearDelayLine (int direction) noexcept
{
    const SplitSpectrum first = delayLine (direction, 0);
    std::fill (first.re, first.re + (size_t) layout.headCount * floatsPerSpectrum, 0.0f);
}

size_t FilterSet::getSizeInBytes() const noexcept
{
    const size_t own = (filters.size() + history.size()) * sizeof (float);
    return own + (longStage != nullptr ? longStage->getSizeInBytes() : 0);
}

SplitSpectrum FilterSet::at (std::vector<float>& store, size_t spectrumIndex) noexcept
{
    float* const base = store.data() + spectrumIndex * floatsPerSpectrum;
    return { base, base + binStride };
}
} // namespace orvalune
