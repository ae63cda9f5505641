/*
 * Convolves both ears with their responses one step at a time, in two parts that add into the same
 * output. The first taps, at most headLength, go through runHead: each step is transformed once
 * for both ears, kept in a history of step spectra, multiplied with the head filters and
 * overlap-added. Later taps go to per-ear Stage objects of growing block size, fed through an
 * input ring; their output waits in an output ring indexed by time until runHead adds it to its
 * step.
 */
#include "dsp/EarPairConvolver.h"

#include "dsp/SpectralMultiplyAdd.h"

#include <algorithm>

namespace orvalune
{
namespace
{
// Smallest power of two not below n, so ring positions can wrap with a mask: 1500 gives 2048.
int powerOfTwoAtLeast (int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}
} // namespace

// One uniformly partitioned convolution of block size n over taps offset .. offset + count x n.
struct EarPairConvolver::Stage
{
    // Each partition's n taps are zero-padded to 2n, so its product with an n-sample block's
    // spectrum is their whole linear convolution, with no wrap-around.
    Stage (int blockSize, const float* taps, int count, Fft::Library library)
        : n (blockSize),
          numBins (blockSize + 1),
          numPartitions (count),
          fft (Fft::create (2 * blockSize, library)),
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

    // Partition p holds numBins real parts from 2p numBins on, then its numBins imaginary parts.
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
        // end is a multiple of n, so end / n is the block number, and the newest block takes the
        // slot of the one numPartitions blocks old.
        const int newest = (int) ((end / n) % numPartitions);
        fft->forward (frame.data(), slot (newest));

        std::fill (sumRe.begin(), sumRe.end(), 0.0f);
        std::fill (sumIm.begin(), sumIm.end(), 0.0f);
        for (int p = 0; p < numPartitions; ++p)
        {
            // With 3 partitions and newest 1, partitions 0, 1, 2 read slots 1, 0, 2; slots not yet
            // written hold zeros.
            const SplitSpectrum x = slot ((newest - p + numPartitions) % numPartitions);
            const SplitSpectrum h = filter (p);
            multiplyAdd (sumRe.data(), sumIm.data(), x.re, x.im, h.re, h.im, numBins);
        }
        fft->inverse ({ sumRe.data(), sumIm.data() }, frame.data());
        // Added, not stored: the previous block's second half already lies in the first n samples
        // from end.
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

EarPairConvolver::EarPairConvolver (const std::vector<float>& left, const std::vector<float>& right, Fft::Library library)
    : fft (Fft::create (partition::fftSize, library))
{
    static_assert (binStride >= partition::numBins && (2 * binStride) % spectralBlock == 0, "both ears' bins in whole blocks");
    // At least one tap, so empty responses still get one head partition.
    const int numTaps = (int) std::max ({ left.size(), right.size(), (size_t) 1 });
    const std::array<const std::vector<float>*, ear::count> responses { &left, &right };
    std::array<std::vector<float>, ear::count> taps;
    for (int e = 0; e < ear::count; ++e)
    {
        // Zero up to a whole number of head partitions.
        taps[(size_t) e] = *responses[(size_t) e];
        taps[(size_t) e].resize ((size_t) (numTaps + partition::length), 0.0f);
        frame[(size_t) e].assign ((size_t) partition::fftSize, 0.0f);
        overlap[(size_t) e].assign ((size_t) partition::length, 0.0f);
    }

    // The inverse transform gains fftSize; the filters take the correction.
    numHeadPartitions = std::min (headPartitions, (numTaps + partition::length - 1) / partition::length);
    headFilters.assign ((size_t) (numHeadPartitions * pairFloats), 0.0f);
    history.assign (headFilters.size(), 0.0f);
    spectrum.assign ((size_t) pairFloats, 0.0f);
    const float scale = 1.0f / (float) partition::fftSize;
    for (int p = 0; p < numHeadPartitions; ++p)
    {
        for (int e = 0; e < ear::count; ++e)
            for (int k = 0; k < partition::length; ++k)
                frame[(size_t) e][(size_t) k] = scale * taps[(size_t) e][(size_t) (p * partition::length + k)];
        fft->forwardPair (frame[ear::left].data(), frame[ear::right].data(), earSpectrum (spectrum, ear::left),
                          earSpectrum (spectrum, ear::right), partition::length);
        storeInterleaved (headFilters, p);
    }

    int largest = 0;
    std::vector<float> padded;
    // Block sizes run headLength, 8 headLength, 64 headLength: a full stage of block n covers taps
    // n to 8n, where the next one starts.
    for (int n = headLength; n < numTaps; n *= partitionsPerStage + 1)
    {
        // The partitions still needed past n, rounded up: numTaps = 3 headLength gives 2, and the
        // loop then ends.
        const int count = std::min (partitionsPerStage, (numTaps - n + n - 1) / n);
        for (int e = 0; e < ear::count; ++e)
        {
            padded.assign ((size_t) (count * n), 0.0f);
            std::copy (taps[(size_t) e].begin() + n, taps[(size_t) e].begin() + std::min (numTaps, n + count * n), padded.begin());
            stages[(size_t) e].push_back (std::make_unique<Stage> (n, padded.data(), count, library));
        }
        largest = n;
    }

    if (largest > 0)
    {
        for (int e = 0; e < ear::count; ++e)
        {
            // A step is shorter than any stage's block, so 4 largest holds the largest stage's 2
            // largest samples ahead of all output still unread without wrapping.
            inputRing[(size_t) e].assign ((size_t) powerOfTwoAtLeast (largest), 0.0f);
            outputRing[(size_t) e].assign ((size_t) powerOfTwoAtLeast (4 * largest), 0.0f);
        }
    }
}

EarPairConvolver::~EarPairConvolver() = default;

SplitSpectrum EarPairConvolver::earSpectrum (std::vector<float>& pair, int ear) noexcept
{
    // Left real at 0, right real at binStride, left imaginary at 2 binStride, right imaginary at 3
    // binStride.
    return { pair.data() + ear * binStride, pair.data() + (2 + ear) * binStride };
}

void EarPairConvolver::storeInterleaved (std::vector<float>& store, int index) noexcept
{
    const float* const re = spectrum.data();
    const float* const im = re + 2 * binStride;
    // Blocks of spectralBlock bins span both ears; each block keeps all spectra together, spectrum
    // `index` after lower ones, real parts then imaginary.
    for (int block = 0; block < 2 * binStride / spectralBlock; ++block)
    {
        float* const destination = store.data() + (size_t) (2 * spectralBlock * (block * numHeadPartitions + index));
        std::copy (re + block * spectralBlock, re + (block + 1) * spectralBlock, destination);
        std::copy (im + block * spectralBlock, im + (block + 1) * spectralBlock, destination + spectralBlock);
    }
}

void EarPairConvolver::processStep (float* left, float* right) noexcept
{
    // Stages must copy the dry input into their ring before runHead overwrites the buffers with
    // output.
    if (! stages[0].empty())
        runStages (left, right);
    runHead (left, right);
    time += partition::length;
}

void EarPairConvolver::runHead (float* left, float* right) noexcept
{
    const int newest = (int) ((time / partition::length) % numHeadPartitions);
    fft->forwardPair (left, right, earSpectrum (spectrum, ear::left), earSpectrum (spectrum, ear::right), partition::length);
    storeInterleaved (history, newest);

    // Partition p meets the spectrum of the step p steps back.
    int slots[headPartitions];
    // With 8 partitions and newest 2, slots run 2, 1, 0, 7, 6, 5, 4, 3.
    for (int p = 0; p < numHeadPartitions; ++p)
        slots[p] = newest - p < 0 ? newest - p + numHeadPartitions : newest - p;
    // One pass serves both ears, as each 2 binStride run of real or imaginary parts spans left and
    // right; the sums replace the newest spectrum, which history already holds.
    sumOfProducts (spectrum.data(), spectrum.data() + 2 * binStride, history.data(), slots, headFilters.data(),
                   numHeadPartitions, 2 * binStride);
    fft->inversePair (earSpectrum (spectrum, ear::left), earSpectrum (spectrum, ear::right), frame[ear::left].data(),
                      frame[ear::right].data());

    float* const ears[] = { left, right };
    for (int e = 0; e < ear::count; ++e)
    {
        float* const __restrict out = ears[e];
        const float* const __restrict result = frame[(size_t) e].data();
        float* const __restrict carried = overlap[(size_t) e].data();
        // The first half of the inverse, plus the last step's tail, is this step's output; the
        // second half becomes the next tail.
        for (int i = 0; i < partition::length; ++i)
        {
            out[i] = result[i] + carried[i];
            carried[i] = result[partition::length + i];
        }
    }

    if (! stages[0].empty())
    {
        const int mask = (int) outputRing[0].size() - 1;
        for (int e = 0; e < ear::count; ++e)
        {
            float* const out = ears[e];
            float* const pending = outputRing[(size_t) e].data();
            for (int i = 0; i < partition::length; ++i)
            {
                // Zeroed once read, so stage output added after the ring wraps starts from
                // silence.
                float& due = pending[(time + i) & mask];
                out[i] += due;
                due = 0.0f;
            }
        }
    }
}

// The step's input joins the rings; a stage whose block ends with this step adds its output
// from the next step on.
void EarPairConvolver::runStages (const float* left, const float* right) noexcept
{
    const int mask = (int) inputRing[0].size() - 1;
    const float* const ears[] = { left, right };
    const std::int64_t end = time + partition::length;
    for (int e = 0; e < ear::count; ++e)
    {
        for (int i = 0; i < partition::length; ++i)
            inputRing[(size_t) e][(size_t) ((time + i) & mask)] = ears[e][i];
        for (auto& stage : stages[(size_t) e])
            if (end % stage->n == 0)
                stage->run (inputRing[(size_t) e], end, outputRing[(size_t) e]);
    }
}
} // namespace orvalune
