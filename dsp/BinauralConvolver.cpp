#include "dsp/BinauralConvolver.h"

#include "dsp/FilterBankBuilder.h"
#include "dsp/LongPartitionStage.h"
#include "dsp/SpectralMultiplyAdd.h"

#include <algorithm>
#include <cstring>

namespace orvalune
{
namespace
{
constexpr int binStride = FilterSet::binStride;
constexpr float inverseScale = 1.0f / (float) partition::fftSize;
constexpr float fadeSlope = 1.0f / (float) partition::length;

SplitSpectrum splitView (std::vector<float>& store) noexcept
{
    return { store.data(), store.data() + binStride };
}
} // namespace

BinauralConvolver::BinauralConvolver (Fft::Library library)
    : inputBuffers ((size_t) grid::numDirections * partition::fftSize, 0.0f),
      fft (Fft::create (partition::fftSize, library)),
      filterSets (FilterBankBuilder (library).buildBuiltin())
{
    for (int e = 0; e < ear::count; ++e)
    {
        stepOutput[(size_t) e].assign ((size_t) partition::fftSize, 0.0f);
        ring[(size_t) e].assign ((size_t) ringLength, 0.0f);
        accumulator[(size_t) e].assign (2 * (size_t) binStride, 0.0f);
    }
}

BinauralConvolver::~BinauralConvolver() = default;

//==============================================================================
void BinauralConvolver::markDirectionActive (int direction) noexcept
{
    if (direction < 0 || direction >= grid::numDirections)
        return;

    // A direction switched off stops as soon as its last input has passed through every
    // partition, with that input still in its delay line and input block: they are silenced
    // when it starts again.
    if (! directionActive[(size_t) direction])
    {
        filterSets.active().clearDelayLine (direction);
        float* const input = inputBuffers.data() + (size_t) direction * partition::fftSize;
        std::fill (input, input + partition::length, 0.0f);
    }

    directionActive[(size_t) direction] = true;
    markedThisBlock[(size_t) direction] = true;
}

void BinauralConvolver::process (const float* const* busInputs, float* const* outputs, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);

    // Panners stop marking a direction once its feed is silent; the countdown keeps it running
    // until the last of its input has passed through every partition.
    numActiveDirections = 0;
    for (int d = 0; d < grid::numDirections; ++d)
    {
        if (directionActive[(size_t) d] && ! markedThisBlock[(size_t) d] && tailCountdown[(size_t) d] <= 0)
            directionActive[(size_t) d] = false;
        if (directionActive[(size_t) d])
            activeDirections[(size_t) numActiveDirections++] = d;
    }

    int used = 0;
    while (inputFill + (n - used) >= partition::length)
    {
        const int count = partition::length - inputFill;
        runStep (busInputs, used, count);
        used += count;
    }

    collectInput (busInputs, used, n - used);
    readOutput (outputs, n);

    // The countdown starts at the end of the last marked block, since that block may end with
    // signal.
    // After a takeover the block just taken in must pass through every partition of the
    // incoming set, in every direction that ran.
    const int tail = tailLength (filterSets.active(), inputFill);
    for (int k = 0; k < numActiveDirections; ++k)
    {
        const auto d = (size_t) activeDirections[(size_t) k];
        if (markedThisBlock[d] || tookOverThisBlock)
            tailCountdown[d] = tail;
        else
            tailCountdown[d] -= n;
        markedThisBlock[d] = false;
    }
    tookOverThisBlock = false;
}

void BinauralConvolver::runStep (const float* const* busInputs, int offset, int count) noexcept
{
    collectInput (busInputs, offset, count);

    FilterSet& current = filterSets.active();
    transformInputs (current, partitionIndex);
    convolve (current, partitionIndex, current.getHeadCount());
    inverseTransform();
    runLongStage (current);

    const bool takeover = filterSets.isTakeoverPending();
    addStepToRing (1.0f, takeover ? -fadeSlope : 0.0f);

    if (takeover && filterSets.takeOverPublished())
    {
        // The incoming set's delay line is silent, so it starts from this block alone and only
        // its first partition contributes. `current` may already be freed: it is not touched.
        partitionIndex = 0;

        FilterSet& incoming = filterSets.active();
        transformInputs (incoming, partitionIndex);

        tookOverThisBlock = true;

        convolve (incoming, partitionIndex, 1);
        inverseTransform();
        runLongStage (incoming);
        addStepToRing (0.0f, fadeSlope);
    }

    // The stretch at writePosition now holds everything it will: it goes to the correction
    // whole, before any of it is read.
    headphoneEq.processStep (ring[ear::left].data() + writePosition, ring[ear::right].data() + writePosition);

    writePosition += partition::length;
    if (writePosition == ringLength)
        writePosition = 0;

    // The overlap half of the last step starts the next stretch of the ring.
    for (int e = 0; e < ear::count; ++e)
    {
        float* const __restrict destination = ring[(size_t) e].data() + writePosition;
        const float* const __restrict overlap = stepOutput[(size_t) e].data() + partition::length;
        for (int i = 0; i < partition::length; ++i)
            destination[i] = inverseScale * overlap[i];
    }

    partitionIndex = (partitionIndex + 1) % filterSets.active().getHeadCount();
    inputFill = 0;
}

void BinauralConvolver::collectInput (const float* const* busInputs, int offset, int count) noexcept
{
    if (count <= 0)
        return;

    // A direction still running out its tail has no feed this block: its bus is not read.
    for (int k = 0; k < numActiveDirections; ++k)
    {
        const int d = activeDirections[(size_t) k];
        float* const input = inputBuffers.data() + (size_t) d * partition::fftSize + inputFill;
        if (markedThisBlock[(size_t) d])
            std::memcpy (input, busInputs[d] + offset, sizeof (float) * (size_t) count);
        else
            std::fill (input, input + count, 0.0f);
    }

    inputFill += count;
}

void BinauralConvolver::transformInputs (FilterSet& set, int slot) noexcept
{
    auto input = [this] (int d) { return inputBuffers.data() + (size_t) d * partition::fftSize; };

    int k = 0;
    for (; k + 1 < numActiveDirections; k += 2)
    {
        const int a = activeDirections[(size_t) k];
        const int b = activeDirections[(size_t) k + 1];
        fft->forwardPair (input (a), input (b), set.delayLine (a, slot), set.delayLine (b, slot));
    }

    if (k < numActiveDirections)
    {
        const int d = activeDirections[(size_t) k];
        fft->forward (input (d), set.delayLine (d, slot));
    }
}

void BinauralConvolver::convolve (FilterSet& set, int newestSlot, int numPartitionsUsed) noexcept
{
    for (auto& spectrum : accumulator)
        std::fill (spectrum.begin(), spectrum.end(), 0.0f);

    const int numSlots = set.getHeadCount();
    const SplitSpectrum left = splitView (accumulator[ear::left]);
    const SplitSpectrum right = splitView (accumulator[ear::right]);

    for (int k = 0; k < numActiveDirections; ++k)
    {
        const int d = activeDirections[(size_t) k];

        for (int partition = 0; partition < numPartitionsUsed; ++partition)
        {
            const int slot = newestSlot - partition < 0 ? newestSlot - partition + numSlots : newestSlot - partition;
            const SplitSpectrum x = set.delayLine (d, slot);
            const SplitSpectrum hLeft = set.filter (ear::left, d, partition);
            const SplitSpectrum hRight = set.filter (ear::right, d, partition);
            multiplyAddBothEars (left.re, left.im, right.re, right.im, x.re, x.im, hLeft.re, hLeft.im, hRight.re, hRight.im, binStride);
        }
    }
}

void BinauralConvolver::runLongStage (FilterSet& set) noexcept
{
    LongPartitionStage* const stage = set.getLongStage();
    if (stage == nullptr)
        return;

    float* const outputs[] = { stepOutput[ear::left].data(), stepOutput[ear::right].data() };
    stage->runStep (inputBuffers.data(), (size_t) partition::fftSize, activeDirections.data(), numActiveDirections, outputs);
}

int BinauralConvolver::tailLength (const FilterSet& set, int inputFill) noexcept
{
    const int restOfPartition = inputFill > 0 ? partition::length - inputFill : 0;
    const int headTail = restOfPartition + (set.getHeadCount() - 1) * partition::length;
    // The long stage's own flush is counted as the engine has always counted it: it runs for
    // more than stage->tailLength() samples.
    const LongPartitionStage* const stage = set.getLongStage();
    return stage != nullptr ? std::max (headTail, stage->tailLength() + 1) : headTail;
}

void BinauralConvolver::inverseTransform() noexcept
{
    fft->inversePair (splitView (accumulator[ear::left]), splitView (accumulator[ear::right]),
                      stepOutput[ear::left].data(), stepOutput[ear::right].data());
}

void BinauralConvolver::addStepToRing (float gainAtStart, float gainSlope) noexcept
{
    // The library's transforms are unnormalised (a forward-inverse round trip gains fftSize),
    // so the step is scaled here, in the pass that adds it up anyway.
    const float start = gainAtStart * inverseScale;
    const float slope = gainSlope * inverseScale;

    for (int e = 0; e < ear::count; ++e)
    {
        float* const __restrict destination = ring[(size_t) e].data() + writePosition;
        const float* const __restrict step = stepOutput[(size_t) e].data();

        for (int i = 0; i < partition::length; ++i)
            destination[i] += (start + slope * (float) i) * step[i];
    }
}

void BinauralConvolver::readOutput (float* const* outputs, int numSamples) noexcept
{
    const int first = std::min (numSamples, ringLength - readPosition);
    const int second = numSamples - first;

    // Read samples are left at zero: outside the stretch still owed, the ring holds nothing.
    for (int e = 0; e < ear::count; ++e)
    {
        float* const source = ring[(size_t) e].data();
        std::copy (source + readPosition, source + readPosition + first, outputs[e]);
        std::copy (source, source + second, outputs[e] + first);
        std::fill (source + readPosition, source + readPosition + first, 0.0f);
        std::fill (source, source + second, 0.0f);
    }

    readPosition = (readPosition + numSamples) % ringLength;
}
} // namespace orvalune
