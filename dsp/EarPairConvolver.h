#pragma once

#include "dsp/Fft.h"
#include "dsp/Partitioning.h"
#include "grid/VirtualSpeakerGrid.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvalune
{
// Convolves the two ears, each with its own response, one engine step of partition::length
// samples at a time, without delaying them. The engine hands a step over only once all of its
// samples are final, so the whole block is known before any of its output is due: the first
// headLength taps are a uniformly partitioned FFT convolution in blocks of one partition, both
// ears in one complex transform each way, at a cost per step that does not depend on the host's
// block size. Longer responses continue in stages whose block sizes grow eightfold: a stage of
// block size N starts N taps into the response, so the block it transforms is complete before
// any of its output is due.
//
// Made off the audio thread; processStep never allocates, locks or waits.
class EarPairConvolver
{
public:
    static constexpr int headPartitions = 8;
    static constexpr int headLength = headPartitions * partition::length; // the first stage's block size
    static constexpr int partitionsPerStage = 7;                            // a stage covers taps N .. 8N

    // The shorter response is taken as zero beyond its end.
    EarPairConvolver (const std::vector<float>& left, const std::vector<float>& right, Fft::Library library = Fft::defaultLibrary());
    ~EarPairConvolver();

    EarPairConvolver (const EarPairConvolver&) = delete;
    EarPairConvolver& operator= (const EarPairConvolver&) = delete;

    // partition::length samples of each ear, in place.
    void processStep (float* left, float* right) noexcept;

private:
    struct Stage;

    // A spectrum pair holds both ears' split spectra as {left re, right re, left im, right im},
    // so that one pass over 2 binStride bins serves both ears.
    static constexpr int binStride = 528; // partition::numBins padded; the padding stays zero
    static constexpr int pairFloats = 4 * binStride;

    SplitSpectrum earSpectrum (std::vector<float>& pair, int ear) noexcept;
    // Copies `spectrum` into spectrum `index` of the numHeadPartitions held block-interleaved in `store`.
    void storeInterleaved (std::vector<float>& store, int index) noexcept;
    void runHead (float* left, float* right) noexcept;
    void runStages (const float* left, const float* right) noexcept;

    std::unique_ptr<Fft> fft; // partition::fftSize points
    int numHeadPartitions = 1;
    std::vector<float> headFilters; // numHeadPartitions spectrum pairs, block-interleaved (see sumOfProducts)
    std::vector<float> history;     // the spectrum pairs of the last numHeadPartitions steps by step number, the same way
    std::vector<float> spectrum;    // one spectrum pair: the newest step's, then the sum of products
    std::array<std::vector<float>, ear::count> frame;   // [fftSize]: a filter partition's taps, a step's output
    std::array<std::vector<float>, ear::count> overlap; // [length]: the last step's output beyond its block

    std::array<std::vector<std::unique_ptr<Stage>>, ear::count> stages;
    std::array<std::vector<float>, ear::count> inputRing;  // the last inputs, for the stages' blocks
    std::array<std::vector<float>, ear::count> outputRing; // the stages' output, indexed by time
    std::int64_t time = 0;
};
} // namespace orvalune
