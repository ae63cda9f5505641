#pragma once

#include "dsp/Fft.h"
#include "dsp/Partitioning.h"
#include "grid/VirtualSpeakerGrid.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvalune
{
// The long partitions of a long filter set: a uniformly partitioned convolution in blocks of
// partition::longLength samples whose first partition starts headCount short partitions into
// the response. It runs in the engine's 512-sample steps. Each step gathers its block into the
// delay-line slot of the long block being collected; the work of a completed long block
// (transforms, multiply-adds, inverse transforms) is spread over the following longFactor steps,
// all done before its output is first read headCount steps after the block began.
//
// A delay-line slot holds the samples of the block being gathered until its transform replaces
// them with their spectrum. A direction that stops running leaves every slot silent, which is
// all zeros in either form, so it can rejoin part-way through a block.
//
// Made and filled off the audio thread; runStep is for the audio thread of the engine using the
// set, and counts steps from the step at which the engine took the set over.
class LongPartitionStage
{
public:
    static constexpr int binStride = 4104; // longNumBins padded to a multiple of 8; the padding stays zero

    LongPartitionStage (int numPartitions, int headCount, Fft::Library library);
    ~LongPartitionStage();

    LongPartitionStage (const LongPartitionStage&) = delete;
    LongPartitionStage& operator= (const LongPartitionStage&) = delete;

    int getNumPartitions() const noexcept { return numPartitions; }

    // Long partition q of (ear, direction): the spectrum of its taps longLength q .. longLength (q + 1) - 1,
    // counted from the first long tap.
    SplitSpectrum filter (int ear, int direction, int partition) noexcept;
    const SplitSpectrum filter (int ear, int direction, int partition) const noexcept;

    // Transforms numPartitions x longLength taps, from the first long tap on, into the filters of
    // (ear, direction). Off the audio thread only.
    void setResponse (int ear, int direction, const float* taps);

    // How long a direction must keep running after its last signal for that signal to leave
    // every slot.
    int tailLength() const noexcept { return (numPartitions + 2) * partition::longLength; }

    //==== audio thread ====
    // blocks + direction x blockStride holds this step's 512 samples of each listed direction.
    // Adds the stage's output for the step's stretch to the first 512 samples of both ears'
    // step outputs, scaled like an unnormalised short inverse transform.
    void runStep (const float* blocks, size_t blockStride, const int* directions, int numDirections,
                  float* const* stepOutputs) noexcept;

    size_t getSizeInBytes() const noexcept;

private:
    static constexpr int outputLength = 4 * partition::longLength; // power of two; holds every pending output

    float* slot (int direction, int index) noexcept;
    SplitSpectrum spectrumIn (float* store) noexcept { return { store, store + binStride }; }
    int weightBefore (int item) const noexcept;
    void runItem (int item) noexcept;
    void multiplyAdd (int direction, int partition) noexcept;
    void transformSlot (int direction) noexcept;
    void inverseTransform (int ear) noexcept;

    const int numPartitions;
    const int headCount;
    std::unique_ptr<Fft> fft; // longFftSize points
    std::vector<float> filters;  // [ear][direction][partition] x {re, im} x binStride
    std::vector<float> history;  // [direction][slot] x {re, im} x binStride
    std::array<std::vector<float>, ear::count> accumulator; // {re, im} x binStride
    std::array<std::vector<float>, ear::count> output;      // [outputLength], indexed by time
    std::vector<float> frame;    // [longFftSize]

    std::int64_t stepCount = 0;
    // The block whose work is under way, and the directions it covers.
    std::int64_t workBlock = 0;
    std::array<int, grid::numDirections> workDirections {};
    int numWorkDirections = 0;
    int nextItem = 0;
};
} // namespace orvalune
