#include "dsp/SpectralMultiplyAdd.h"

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
} // namespace orvalune
