#include "dsp/SpectralMultiplyAdd.h"

#include <cstring>

// The load-time choice between copies of a function runs before a sanitizer's runtime has
// started, and crashes in its instrumentation: sanitized builds keep the baseline copy only.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
 #define ORVALUNE_AVX2_COPY
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
  #define ORVALUNE_AVX2_COPY
 #endif
#endif
#ifndef ORVALUNE_AVX2_COPY
 #define ORVALUNE_AVX2_COPY __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#endif

namespace orvalune
{
// The portable build targets baseline x86-64; where the processor has AVX2 and FMA a second
// copy of the loop, chosen once at load time, does twice the bins per instruction.
ORVALUNE_AVX2_COPY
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

ORVALUNE_AVX2_COPY
void sumOfProducts (float* __restrict sumRe, float* __restrict sumIm,
                    const float* const* xRe, const float* const* xIm,
                    const float* const* hRe, const float* const* hIm, int numProducts, int numBins) noexcept
{
    // 32 bins at a time, their sums held in registers as independent chains, which hides the
    // latency of the fused multiply-adds; written with vector types, which the vectoriser does
    // not find for this loop nest by itself.
    using Lanes = float __attribute__ ((vector_size (32)));
    constexpr int numLanes = 8;
    constexpr int width = 4;

    for (int start = 0; start < numBins; start += width * numLanes)
    {
        Lanes re[width] = {};
        Lanes im[width] = {};
        for (int p = 0; p < numProducts; ++p)
        {
            for (int j = 0; j < width; ++j)
            {
                const int k = start + j * numLanes;
                Lanes xr, xi, hr, hi;
                std::memcpy (&xr, xRe[p] + k, sizeof (Lanes));
                std::memcpy (&xi, xIm[p] + k, sizeof (Lanes));
                std::memcpy (&hr, hRe[p] + k, sizeof (Lanes));
                std::memcpy (&hi, hIm[p] + k, sizeof (Lanes));
                re[j] += xr * hr;
                re[j] -= xi * hi;
                im[j] += xr * hi;
                im[j] += xi * hr;
            }
        }
        for (int j = 0; j < width; ++j)
        {
            std::memcpy (sumRe + start + j * numLanes, &re[j], sizeof (Lanes));
            std::memcpy (sumIm + start + j * numLanes, &im[j], sizeof (Lanes));
        }
    }
}
} // namespace orvalune
