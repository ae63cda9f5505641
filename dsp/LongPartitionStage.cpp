#include "dsp/LongPartitionStage.h"

#include "dsp/SpectralMultiplyAdd.h"

#include <algorithm>
#include <cstring>

namespace orvalune
{
namespace
{
constexpr size_t floatsPerSpectrum = 2 * (size_t) LongPartitionStage::binStride;
constexpr int factor = partition::longFactor;
constexpr int blockLength = partition::longLength;
// Brings the long inverse transform to the scale of a short one, which the engine removes.
constexpr float outputScale = (float) partition::fftSize / (float) partition::longFftSize;
// Rough costs, in multiply-adds of one direction and partition, for spreading the work evenly.
constexpr int transformWeight = 2;

static_assert (partition::longFftSize <= (int) floatsPerSpectrum, "a slot holds a zero-padded block");
static_assert (LongPartitionStage::binStride >= partition::longNumBins && LongPartitionStage::binStride % 8 == 0);
} // namespace

LongPartitionStage::LongPartitionStage (int partitionCount, int headPartitions, Fft::Library library)
    : numPartitions (std::max (partition::minLongCount, partitionCount)),
      headCount (headPartitions),
      fft (Fft::create (partition::longFftSize, library)),
      filters ((size_t) ear::count * grid::numDirections * (size_t) numPartitions * floatsPerSpectrum, 0.0f),
      history ((size_t) grid::numDirections * (size_t) numPartitions * floatsPerSpectrum, 0.0f),
      frame ((size_t) partition::longFftSize, 0.0f)
{
    for (int e = 0; e < ear::count; ++e)
    {
        accumulator[(size_t) e].assign (floatsPerSpectrum, 0.0f);
        output[(size_t) e].assign ((size_t) outputLength, 0.0f);
    }
}

LongPartitionStage::~LongPartitionStage() = default;

SplitSpectrum LongPartitionStage::filter (int ear, int direction, int partition) noexcept
{
    const size_t response = (size_t) ear * grid::numDirections + (size_t) direction;
    return spectrumIn (filters.data() + (response * (size_t) numPartitions + (size_t) partition) * floatsPerSpectrum);
}

const SplitSpectrum LongPartitionStage::filter (int ear, int direction, int partition) const noexcept
{
    return const_cast<LongPartitionStage*> (this)->filter (ear, direction, partition);
}

float* LongPartitionStage::slot (int direction, int index) noexcept
{
    return history.data() + ((size_t) direction * (size_t) numPartitions + (size_t) index) * floatsPerSpectrum;
}

void LongPartitionStage::setResponse (int ear, int direction, const float* taps)
{
    for (int q = 0; q < numPartitions; ++q)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy (taps + (size_t) q * blockLength, taps + (size_t) (q + 1) * blockLength, frame.begin());
        fft->forward (frame.data(), filter (ear, direction, q));
    }
}

size_t LongPartitionStage::getSizeInBytes() const noexcept
{
    size_t floats = filters.size() + history.size() + frame.size();
    for (int e = 0; e < ear::count; ++e)
        floats += accumulator[(size_t) e].size() + output[(size_t) e].size();
    return floats * sizeof (float);
}

//==============================================================================
void LongPartitionStage::runStep (const float* blocks, size_t blockStride, const int* directions, int numDirections,
                                  float* const* stepOutputs) noexcept
{
    const int stepInBlock = (int) (stepCount % factor);
    const int gatherSlot = (int) ((stepCount / factor) % numPartitions);

    for (int k = 0; k < numDirections; ++k)
    {
        const int d = directions[k];
        std::memcpy (slot (d, gatherSlot) + stepInBlock * partition::length, blocks + (size_t) d * blockStride,
                     sizeof (float) * partition::length);
    }

    // Phase 0 comes in the step that completes a block.
    if (stepCount >= factor - 1)
    {
        const int phase = (int) ((stepCount - (factor - 1)) % factor);
        if (phase == 0)
        {
            workBlock = (stepCount - (factor - 1)) / factor;
            numWorkDirections = numDirections;
            std::copy (directions, directions + numDirections, workDirections.begin());
            nextItem = 0;
            for (auto& spectrum : accumulator)
                std::fill (spectrum.begin(), spectrum.end(), 0.0f);
        }

        // The oldest partition's products come first: the next block is gathered into its slot
        // from the next step on.
        const int n = numWorkDirections;
        const int total = weightBefore (numPartitions * n + n + (n > 0 ? ear::count : 0));
        const int target = std::max (phase == 0 ? n : 0, (total * (phase + 1) + factor - 1) / factor);
        while (weightBefore (nextItem) < target)
            runItem (nextItem++);
    }

    const int stretch = (int) ((stepCount * partition::length) % outputLength);
    for (int e = 0; e < ear::count; ++e)
    {
        float* const __restrict source = output[(size_t) e].data() + stretch;
        float* const __restrict destination = stepOutputs[e];
        for (int i = 0; i < partition::length; ++i)
            destination[i] += source[i];
        std::fill (source, source + partition::length, 0.0f);
    }

    ++stepCount;
}

// Items in order: the oldest partition's multiply-add for each direction, each direction's
// transform, the other partitions' multiply-adds from old to new, then one inverse per ear.
int LongPartitionStage::weightBefore (int item) const noexcept
{
    const int n = numWorkDirections;
    const int transformsEnd = 2 * n;
    const int productsEnd = transformsEnd + (numPartitions - 1) * n;
    if (item <= n)
        return item;
    if (item <= transformsEnd)
        return n + transformWeight * (item - n);
    if (item <= productsEnd)
        return n + transformWeight * n + (item - transformsEnd);
    return n + transformWeight * n + (productsEnd - transformsEnd) + transformWeight * (item - productsEnd);
}

void LongPartitionStage::runItem (int item) noexcept
{
    const int n = numWorkDirections;
    if (item < n)
        return multiplyAdd (workDirections[(size_t) item], numPartitions - 1);
    if (item < 2 * n)
        return transformSlot (workDirections[(size_t) (item - n)]);

    const int product = item - 2 * n;
    if (product < (numPartitions - 1) * n)
        return multiplyAdd (workDirections[(size_t) (product % n)], numPartitions - 2 - product / n);

    inverseTransform (product - (numPartitions - 1) * n);
}

void LongPartitionStage::multiplyAdd (int direction, int partition) noexcept
{
    const int index = (int) ((workBlock - partition) % numPartitions + numPartitions) % numPartitions;
    const SplitSpectrum x = spectrumIn (slot (direction, index));
    const SplitSpectrum hLeft = filter (ear::left, direction, partition);
    const SplitSpectrum hRight = filter (ear::right, direction, partition);
    const SplitSpectrum left = spectrumIn (accumulator[ear::left].data());
    const SplitSpectrum right = spectrumIn (accumulator[ear::right].data());
    multiplyAddBothEars (left.re, left.im, right.re, right.im, x.re, x.im, hLeft.re, hLeft.im, hRight.re, hRight.im, binStride);
}

void LongPartitionStage::transformSlot (int direction) noexcept
{
    // The transform reads all of its input before it writes the spectrum over it.
    float* const store = slot (direction, (int) (workBlock % numPartitions));
    std::fill (store + blockLength, store + partition::longFftSize, 0.0f);
    fft->forward (store, spectrumIn (store));
}

void LongPartitionStage::inverseTransform (int ear) noexcept
{
    fft->inverse (spectrumIn (accumulator[(size_t) ear].data()), frame.data());

    const int start = (int) (((workBlock * factor + headCount) * partition::length) % outputLength);
    float* const destination = output[(size_t) ear].data();
    for (int i = 0; i < partition::longFftSize; ++i)
        destination[(start + i) & (outputLength - 1)] += outputScale * frame[(size_t) i];
}
} // namespace orvalune
