#pragma once

#include "dsp/FilterBankBuilder.h"
#include "dsp/FilterSet.h"
#include "dsp/PairedRealFft.h"
#include "dsp/VirtualSpeakerGrid.h"
#include "hrir/HrirSet.h"

#include <kissfft/kiss_fftr.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace orvalune
{
// Uniformly partitioned convolution of the 74 virtual-speaker feeds into two ears.
//
// Audio thread: markDirectionActive() for every direction a panner feeds, then process() once
// per block. The output lags the input by exactly `latency` samples for any block size.
//
// Builder side (any other thread): buildFilterBank() writes a complete new FilterSet and
// publishes it; the audio thread takes it over at its next 512-sample step with a one-step
// linear cross-fade. Builds and the calls on the held HrirSet are serialised among themselves
// by one mutex, which the audio thread never takes; builds never wait for the audio
// thread; a set published while an earlier one is still waiting replaces it.
//
// Hand-over: three FilterSet slots rotate like a triple buffer. The audio thread owns one
// (the active set), the builder owns one, and the third sits in `sharedSlot`, flagged fresh
// when it holds a set not yet taken over. Exchanging slot indices is the only thing the two
// sides share, so the takeover is O(1) and every set is allocated and freed off the audio thread.
class BinauralConvolver
{
public:
    static constexpr int partitionLength = 512;
    static constexpr int fftSize = 1024;
    static constexpr int numBins = FilterSet::numBins;
    static constexpr int maxPartitions = 100;
    static constexpr int maxBlockSize = 8192;
    static constexpr int ringLength = 9216;
    static constexpr int latency = partitionLength;

    BinauralConvolver();
    ~BinauralConvolver();

    //==== audio thread ====
    void markDirectionActive (int direction) noexcept;

    // Reads numSamples (at most 8192) of each of the 74 feeds and overwrites numSamples samples
    // of outputs[0] (left ear) and outputs[1] (right ear).
    void process (const float* const* busInputs, float* const* outputs, int numSamples) noexcept;

    int getActivePartitionCount() const noexcept { return activeSet().getNumPartitions(); }
    bool isDirectionActive (int direction) const noexcept { return directionActive[(size_t) direction]; }
    const FilterSet& getActiveFilterSet() const noexcept { return activeSet(); }

    //==== builder side ====
    // Copies `table` ([ear][direction][512 taps]) into the working HRIR table unless it is null,
    // then publishes a new set: built from the held HrirSet at sampleRate when source is 1
    // (all-zero filters when no set is held), otherwise from the working table.
    void buildFilterBank (int source, int sampleRate, const float* table);

    // True while a published set waits for the audio thread.
    bool isTakeoverPending() const noexcept;

    // Reads a SOFA file into the held HrirSet; 0 when it was accepted, -1 otherwise.
    int readSofa (const juce::String& path);
    // Replaces the held HrirSet with one made in memory.
    void setHrirSet (HrirSet set);
    void clearHrirSet();

    struct HrirSetInfo
    {
        bool loaded;
        int irLength;
        int sampleRate;
        int measurementCount;
    };
    HrirSetInfo getHrirSetInfo() const;

    // Frees the set the audio thread retired at its last takeover, which otherwise stays
    // allocated until the next build: after a switch from long to short filters it is the
    // largest thing the engine holds. Builds do this first as well.
    void releaseRetiredFilters();

private:
    friend struct BinauralConvolverTestAccess;

    static constexpr int freshFlag = 4;
    static constexpr int slotMask = 3;

    FilterSet& activeSet() noexcept { return *slots[(size_t) audioSlot]; }
    const FilterSet& activeSet() const noexcept { return *slots[(size_t) audioSlot]; }

    // How long a direction keeps running after its last marked block: the rest of the current
    // partition plus one step per partition flushes its delay line with silence.
    static int tailLength (const FilterSet& set) noexcept { return (set.getNumPartitions() + 1) * partitionLength; }

    // Hands a complete set to the audio thread; publish() takes builderMutex, handOver()
    // expects it held, so that a build and its hand-over are one step for other builders.
    void publish (std::unique_ptr<FilterSet> set);
    void handOver (std::unique_ptr<FilterSet> set);
    void reclaimRetiredSet();

    void runStep (const float* const* busInputs, int offset, int count) noexcept;
    void collectInput (const float* const* busInputs, int offset, int count) noexcept;
    void transformInputs (FilterSet& set, int slot) noexcept;
    void convolve (FilterSet& set, int newestSlot, int numPartitionsUsed) noexcept;
    void inverseTransform() noexcept;
    void addStepToRing (float gainAtStart, float gainSlope) noexcept;
    void readOutput (float* const* outputs, int numSamples) noexcept;

    //==== audio-thread state ====
    std::vector<float> inputBuffers;           // [direction][1024]; the upper half stays zero
    std::array<std::vector<float>, ear::count> stepOutput;  // [1024] per ear
    std::array<std::vector<float>, ear::count> ring;        // [ringLength] per ear
    std::array<std::vector<float>, ear::count> accumulator; // split spectrum per ear, 2 x binStride
    std::vector<kiss_fft_cpx> audioBins;       // interleaved bins for the FFT library
    kiss_fftr_cfg forwardPlan = nullptr;       // for the one direction left over when pairing
    PairedRealFft pairedFft;                   // active directions two at a time, and both ears
    int partitionIndex = 0;
    int inputFill = 0;
    int readPosition = 0;
    int writePosition = partitionLength;
    std::array<bool, grid::numDirections> directionActive {};
    std::array<int, grid::numDirections> tailCountdown {};
    std::array<bool, grid::numDirections> markedThisBlock {};
    std::array<int, grid::numDirections> activeDirections {}; // this block's active directions, ascending
    int numActiveDirections = 0;
    int audioSlot = 0;

    //==== shared ====
    std::array<std::unique_ptr<FilterSet>, 3> slots;
    std::atomic<int> sharedSlot { 1 };

    //==== builder state, guarded by builderMutex ====
    mutable std::mutex builderMutex;
    int builderSlot = 2;
    FilterBankBuilder builder;
    HrirSet hrirSet;
};
} // namespace orvalune
