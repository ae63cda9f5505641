#include "dsp/SpectralMultiplyAdd.h"

#include "dsp/ProcessorCopies.h"

#include <cstring>

namespace orvalune
{
// Only the FIR's long stages use it, once per 4 096 or 32 768 samples: one portable copy serves.
void multiplyAdd (float* __restrict sumRe, float* __restrict sumIm, const float* __restrict xRe, const float* __restrict xIm,
                  const float* __restrict hRe, const float* __restrict hIm, int numBins) noexcept
{
    for (int k = 0; k < numBins; ++k)
    {
        sumRe[k] += xRe[k] * hRe[k] - xIm[k] * hIm[k];
        sumIm[k] += xRe[k] * hIm[k] + xIm[k] * hRe[k];
    }
}

// The portable build targets baseline x86-64; where the processor has AVX2 and FMA a second
// copy of the loop, chosen once at load time, does twice the bins per instruction.
ORVALUNE_COPIES_FOR ("arch=x86-64-v3")
void multiplyAddBothEars (float* __restrict leftRe, float* __restrict leftIm,
                          float* __restrict rightRe, float* __restrict rightIm,
                          const float* __restrict xRe, const float* __restrict xIm,
                          const float* __restrict hLeftRe, const float* __restrict hLeftIm,
                          const float* __restrict hRightRe, const float* __restrict hRightIm,
                          int numBins) noexcept
{
    for (int k = 0; k < numBins; ++k)
    {
        leftRe[k] += xRe[k] * hLeftRe[k] - xIm[k] * hLeftIm[k];
        leftIm[k] += xRe[k] * hLeftIm[k] + xIm[k] * hLeftRe[k];
        rightRe[k] += xRe[k] * hRightRe[k] - xIm[k] * hRightIm[k];
        rightIm[k] += xRe[k] * hRightIm[k] + xIm[k] * hRightRe[k];
    }
}

ORVALUNE_COPIES_FOR ("arch=x86-64-v3")
void sumOfProducts (float* __restrict sumRe, float* __restrict sumIm, const float* x, const int* xIndex,
                    const float* h, int count, int numBins) noexcept
{
    // A block's sums held in registers as independent chains hide the latency of the fused
    // multiply-adds; written with vector types, which the vectoriser does not find for this loop
    // nest by itself.
    using Lanes = float __attribute__ ((vector_size (32)));
    constexpr int numLanes = 8;
    constexpr int width = spectralBlock / numLanes;
    constexpr int blockFloats = 2 * spectralBlock;

    for (int block = 0; block < numBins / spectralBlock; ++block)
    {
        const float* const xBlock = x + (size_t) block * (size_t) count * blockFloats;
        const float* const hBlock = h + (size_t) block * (size_t) count * blockFloats;
        Lanes re[width] = {};
        Lanes im[width] = {};
        for (int p = 0; p < count; ++p)
        {
            const float* const xp = xBlock + xIndex[p] * blockFloats;
            const float* const hp = hBlock + p * blockFloats;
            for (int j = 0; j < width; ++j)
            {
                Lanes xr, xi, hr, hi;
                std::memcpy (&xr, xp + j * numLanes, sizeof (Lanes));
                std::memcpy (&xi, xp + spectralBlock + j * numLanes, sizeof (Lanes));
                std::memcpy (&hr, hp + j * numLanes, sizeof (Lanes));
                std::memcpy (&hi, hp + spectralBlock + j * numLanes, sizeof (Lanes));
                re[j] += xr * hr;
                re[j] -= xi * hi;
                im[j] += xr * hi;
                im[j] += xi * hr;
            }
        }
        float* const outRe = sumRe + block * spectralBlock;
        float* const outIm = sumIm + block * spectralBlock;
        for (int j = 0; j < width; ++j)
        {
            std::memcpy (outRe + j * numLanes, &re[j], sizeof (Lanes));
            std::memcpy (outIm + j * numLanes, &im[j], sizeof (Lanes));
        }
    }
}
} // namespace orvalune
