#pragma once

#include "dsp/Fft.h"
#include "dsp/FilterSetExchange.h"
#include "dsp/HeadphoneEqStage.h"
#include "dsp/Partitioning.h"
#include "grid/VirtualSpeakerGrid.h"

#include <array>
#include <memory>
#include <vector>

namespace orvalune
{
// Partitioned convolution of the 74 virtual-speaker feeds into two ears, on the audio
// thread: markDirectionActive() for every direction a panner feeds, then process() once per
// block. Only the buses of the directions marked in a block are read: every other one is taken
// as silent, so that nobody has to clear the buses of idle directions. The output lags the
// input by exactly engineLatency samples for any block size.
// Short sets are partitioned uniformly; long ones add long partitions after a head of short ones
// (see LongPartitionStage).
//
// Filters arrive through the engine's FilterSetExchange, which other threads publish complete
// sets to (see FilterBankUpdater); the engine takes a published set over at its next
// partition step with a one-step linear cross-fade from the old filters to the new.
//
// The headphone correction runs inside the engine, on the partition::length samples of both
// ears that each step completes: they are final a whole step before the first of them is read,
// so a correction applied there sees its whole block at once and adds no delay.
class BinauralConvolver
{
public:
    // One maximum block plus the step being assembled and its overlap.
    static constexpr int ringLength = maxBlockSize + partition::fftSize;

    // Starts on the filters of the default built-in table.
    explicit BinauralConvolver (Fft::Library library = Fft::defaultLibrary());
    ~BinauralConvolver();

    BinauralConvolver (const BinauralConvolver&) = delete;
    BinauralConvolver& operator= (const BinauralConvolver&) = delete;

    //==== audio thread ====
    void markDirectionActive (int direction) noexcept;

    // Reads numSamples (at most maxBlockSize) of the feeds of the directions marked since the
    // last call and overwrites numSamples samples of outputs[0] (left ear) and outputs[1] (right
    // ear).
    void process (const float* const* busInputs, float* const* outputs, int numSamples) noexcept;

    int getActivePartitionCount() const noexcept { return filterSets.active().getNumPartitions(); }
    bool isDirectionActive (int direction) const noexcept { return directionActive[(size_t) direction]; }
    const FilterSet& getActiveFilterSet() const noexcept { return filterSets.active(); }

    //==== any thread ====
    FilterSetExchange& getFilterSets() noexcept { return filterSets; }
    HeadphoneEqStage& getHeadphoneEq() noexcept { return headphoneEq; }

private:
    friend struct BinauralConvolverTestAccess;

    // How long a direction keeps running after its last marked block, which left inputFill
    // samples of a partition collected: the rest of that partition, one step per further head
    // partition, and a long set's stage needs its own flush.
    static int tailLength (const FilterSet& set, int inputFill) noexcept;

    void runStep (const float* const* busInputs, int offset, int count) noexcept;
    void collectInput (const float* const* busInputs, int offset, int count) noexcept;
    void transformInputs (FilterSet& set, int slot) noexcept;
    void convolve (FilterSet& set, int newestSlot, int numPartitionsUsed) noexcept;
    void inverseTransform() noexcept;
    void runLongStage (FilterSet& set) noexcept;
    void addStepToRing (float gainAtStart, float gainSlope) noexcept;
    void readOutput (float* const* outputs, int numSamples) noexcept;

    std::vector<float> inputBuffers;           // [direction][fftSize]; the upper half stays zero
    std::array<std::vector<float>, ear::count> stepOutput;  // [fftSize] per ear
    std::array<std::vector<float>, ear::count> ring;        // [ringLength] per ear
    std::array<std::vector<float>, ear::count> accumulator; // split spectrum per ear, 2 x binStride
    std::unique_ptr<Fft> fft;                  // partition::fftSize points
    int partitionIndex = 0;
    int inputFill = 0;
    int readPosition = 0;
    int writePosition = partition::length;
    std::array<bool, grid::numDirections> directionActive {};
    std::array<int, grid::numDirections> tailCountdown {};
    std::array<bool, grid::numDirections> markedThisBlock {}; // its bus carries this block's feed
    bool tookOverThisBlock = false;
    std::array<int, grid::numDirections> activeDirections {}; // this block's active directions, ascending
    int numActiveDirections = 0;

    FilterSetExchange filterSets;
    HeadphoneEqStage headphoneEq;
};
} // namespace orvalune
