#include "dsp/ZeroLatencyConvolver.h"

#include <algorithm>

namespace orvalune
{
namespace
{
int powerOfTwoAtLeast (int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}
} // namespace

// One uniformly partitioned convolution of block size n over taps offset .. offset + count x n.
struct ZeroLatencyConvolver::Stage
{
    Stage (int blockSize, const float* taps, int count)
        : n (blockSize),
          numBins (blockSize + 1),
          numPartitions (count),
          fft (Fft::create (2 * blockSize)),
          filters ((size_t) (2 * count * (blockSize + 1))),
          history ((size_t) (2 * count * (blockSize + 1))),
          sumRe ((size_t) (blockSize + 1)),
          sumIm ((size_t) (blockSize + 1)),
          frame ((size_t) (2 * blockSize))
    {
        // The inverse transform gains 2n; the filters take the correction.
        const float scale = 1.0f / (float) (2 * n);
        for (int p = 0; p < count; ++p)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            for (int k = 0; k < n; ++k)
                frame[(size_t) k] = taps[p * n + k] * scale;
            fft->forward (frame.data(), filter (p));
        }
    }

    SplitSpectrum filter (int p) noexcept { return { filters.data() + 2 * p * numBins, filters.data() + (2 * p + 1) * numBins }; }
    SplitSpectrum slot (int p) noexcept { return { history.data() + 2 * p * numBins, history.data() + (2 * p + 1) * numBins }; }

    // The block that ended at `end` goes in, read from the input ring; its 2n output samples
    // are added to the output ring from `end` on (the stage starts n taps in, and the block
    // began n samples before `end`).
    void run (const std::vector<float>& inputRing, std::int64_t end, std::vector<float>& outputRing) noexcept
    {
        const auto inputMask = (std::int64_t) inputRing.size() - 1;
        const auto outputMask = (std::int64_t) outputRing.size() - 1;
        for (int i = 0; i < n; ++i)
            frame[(size_t) i] = inputRing[(size_t) ((end - n + i) & inputMask)];
        std::fill (frame.begin() + n, frame.end(), 0.0f);
        const int newest = (int) ((end / n) % numPartitions);
        fft->forward (frame.data(), slot (newest));

        std::fill (sumRe.begin(), sumRe.end(), 0.0f);
        std::fill (sumIm.begin(), sumIm.end(), 0.0f);
        for (int p = 0; p < numPartitions; ++p)
        {
            const SplitSpectrum x = slot ((newest - p + numPartitions) % numPartitions);
            const SplitSpectrum h = filter (p);
            float* __restrict re = sumRe.data();
            float* __restrict im = sumIm.data();
            for (int k = 0; k < numBins; ++k)
            {
                re[k] += x.re[k] * h.re[k] - x.im[k] * h.im[k];
                im[k] += x.re[k] * h.im[k] + x.im[k] * h.re[k];
            }
        }
        fft->inverse ({ sumRe.data(), sumIm.data() }, frame.data());
        for (int i = 0; i < 2 * n; ++i)
            outputRing[(size_t) ((end + i) & outputMask)] += frame[(size_t) i];
    }

    const int n;
    const int numBins;
    const int numPartitions;
    std::unique_ptr<Fft> fft;
    std::vector<float> filters; // [partition] x {re, im} x numBins
    std::vector<float> history; // the spectra of the last numPartitions blocks, by block number
    std::vector<float> sumRe, sumIm;
    std::vector<float> frame;
};

ZeroLatencyConvolver::ZeroLatencyConvolver (const float* taps, int numTaps)
    : head ((size_t) headLength, 0.0f),
      headHistory ((size_t) (2 * headLength - 1), 0.0f)
{
    for (int k = 0; k < std::min (numTaps, headLength); ++k)
        head[(size_t) (headLength - 1 - k)] = taps[k];

    int largest = headLength;
    std::vector<float> padded;
    for (int n = headLength; n < numTaps; n *= partitionsPerStage + 1)
    {
        const int count = std::min (partitionsPerStage, (numTaps - n + n - 1) / n);
        padded.assign ((size_t) (count * n), 0.0f);
        std::copy (taps + n, taps + std::min (numTaps, n + count * n), padded.begin());
        stages.push_back (std::make_unique<Stage> (n, padded.data(), count));
        largest = n;
    }

    inputRing.assign ((size_t) powerOfTwoAtLeast (largest), 0.0f);
    outputRing.assign ((size_t) powerOfTwoAtLeast (4 * largest), 0.0f);
    inputMask = (int) inputRing.size() - 1;
    outputMask = (int) outputRing.size() - 1;
}

ZeroLatencyConvolver::~ZeroLatencyConvolver() = default;

void ZeroLatencyConvolver::process (const float* input, float* output, int numSamples) noexcept
{
    int done = 0;
    while (done < numSamples)
    {
        // Chunks end on the head's block boundaries, where the stages run.
        const int chunk = std::min (numSamples - done, headLength - (int) (time % headLength));
        float* const current = headHistory.data() + headLength - 1;
        for (int i = 0; i < chunk; ++i)
        {
            current[i] = input[done + i];
            inputRing[(size_t) ((time + i) & inputMask)] = input[done + i];
        }

        // Tap by tap over a whole head block rather than sample by sample over the taps: the
        // inner loop then has a fixed length and no running sum, and vectorises. A chunk
        // shorter than a block takes only its own samples from the block's sums.
        std::fill (headOutput.begin(), headOutput.end(), 0.0f);
        for (int k = 0; k < headLength; ++k)
        {
            const float h = head[(size_t) k];
            const float* x = headHistory.data() + k;
            for (int i = 0; i < headLength; ++i)
                headOutput[(size_t) i] += h * x[i];
        }
        for (int i = 0; i < chunk; ++i)
        {
            float& pending = outputRing[(size_t) ((time + i) & outputMask)];
            output[done + i] = headOutput[(size_t) i] + pending;
            pending = 0.0f;
        }

        std::copy (headHistory.begin() + chunk, headHistory.begin() + chunk + headLength - 1, headHistory.begin());
        time += chunk;
        done += chunk;
        if (time % headLength == 0)
            runStages();
    }
}

void ZeroLatencyConvolver::runStages() noexcept
{
    for (auto& stage : stages)
        if (time % stage->n == 0)
            stage->run (inputRing, time, outputRing);
}
} // namespace orvalune
