#pragma once

#include "dsp/Fft.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvalune
{
// Convolves one signal with a long response without delaying it: the first headLength taps
// directly, sample by sample, and the rest in stages of uniformly partitioned FFT convolution
// whose block sizes grow eightfold from stage to stage. A stage of block size N starts N taps
// into the response, so the block it transforms is complete before any of its output is due,
// and the output of every block size is ready on time whatever the caller's block size.
//
// Made off the audio thread; process never allocates, locks or waits.
class ZeroLatencyConvolver
{
public:
    static constexpr int headLength = 64;
    static constexpr int partitionsPerStage = 7; // a stage covers taps N .. 8N

    ZeroLatencyConvolver (const float* taps, int numTaps);
    ~ZeroLatencyConvolver();

    ZeroLatencyConvolver (const ZeroLatencyConvolver&) = delete;
    ZeroLatencyConvolver& operator= (const ZeroLatencyConvolver&) = delete;

    // output may be input.
    void process (const float* input, float* output, int numSamples) noexcept;

private:
    struct Stage;

    void runStages() noexcept;

    std::vector<float> head;        // taps reversed, so that each output is one contiguous dot product
    std::vector<float> headHistory; // the last headLength - 1 inputs, then the current chunk
    std::array<float, headLength> headOutput {};
    std::vector<std::unique_ptr<Stage>> stages;
    std::vector<float> inputRing;   // the last inputs, for the stages' blocks
    std::vector<float> outputRing;  // the stages' output, indexed by time
    std::int64_t time = 0;
    int inputMask = 0;
    int outputMask = 0;
};
} // namespace orvalune
