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
} // namespace orvalune
