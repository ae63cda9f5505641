#pragma once

namespace orvalune
{
// sum += x * h over numBins bins of split spectra.
void multiplyAdd (float* __restrict sumRe, float* __restrict sumIm, const float* __restrict xRe, const float* __restrict xIm,
                  const float* __restrict hRe, const float* __restrict hIm, int numBins) noexcept;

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

// Spectra that are summed in products bin by bin are stored interleaved in blocks of
// spectralBlock bins: of `count` spectra, bins b .. b + spectralBlock - 1 of spectrum s start at
// 2 spectralBlock (count b / spectralBlock + s), their real parts then their imaginary parts. The
// products of one block then lie together in memory, read in one sweep.
constexpr int spectralBlock = 32;

// sum = x[xIndex[0]] h[0] + ... + x[xIndex[n - 1]] h[n - 1], n = count, over numBins bins (a
// multiple of spectralBlock); x and h each hold `count` block-interleaved spectra, sum is split.
// Each bin's sum stays in registers over all products and is written once.
void sumOfProducts (float* __restrict sumRe, float* __restrict sumIm, const float* x, const int* xIndex,
                    const float* h, int count, int numBins) noexcept;
} // namespace orvalune
