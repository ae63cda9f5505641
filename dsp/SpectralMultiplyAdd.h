#pragma once

namespace orvalune
{
// left += x * hLeft and right += x * hRight over numBins bins of split spectra, both ears in one
// pass so that each input spectrum is read from memory once: with long filters a step is bound
// by memory traffic, not arithmetic. numBins should be a multiple of 8 (a padded stride) so that
// the trip count suits the vectoriser; padding bins must be finite, and zero in the filters.
void multiplyAddBothEars (float* __restrict leftRe, float* __restrict leftIm,
                          float* __restrict rightRe, float* __restrict rightIm,
                          const float* __restrict xRe, const float* __restrict xIm,
                          const float* __restrict hLeftRe, const float* __restrict hLeftIm,
                          const float* __restrict hRightRe, const float* __restrict hRightIm,
                          int numBins) noexcept;

// sum = x[0] h[0] + ... + x[n - 1] h[n - 1] over numBins bins of split spectra, n = numProducts:
// bin by bin over all products, so that each sum is written once instead of read and written
// per product. numBins must be a multiple of 32.
void sumOfProducts (float* __restrict sumRe, float* __restrict sumIm,
                    const float* const* xRe, const float* const* xIm,
                    const float* const* hRe, const float* const* hIm, int numProducts, int numBins) noexcept;
} // namespace orvalune
