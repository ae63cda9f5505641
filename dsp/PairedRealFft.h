#pragma once

#include "dsp/FilterSet.h"

#include <kissfft/kiss_fft.h>

#include <vector>

namespace orvalune
{
// Two real 1024-point FFTs done as one complex FFT: the pair goes in as the real and the
// imaginary part, and the conjugate symmetry of real spectra separates the result. The
// library's 1024-point complex transform costs less than two of its real transforms, in both
// directions. Spectra are split, with partition::numBins bins; transforms are unnormalised,
// like the library's real ones. Plans and scratch are allocated at construction; forward and
// inverse never allocate. One object serves one thread.
class PairedRealFft
{
public:
    static constexpr int size = 1024;

    PairedRealFft();
    ~PairedRealFft();
    PairedRealFft (const PairedRealFft&) = delete;
    PairedRealFft& operator= (const PairedRealFft&) = delete;

    // Spectra of the real signals a and b (size samples each).
    void forward (const float* a, const float* b, SplitSpectrum spectrumA, SplitSpectrum spectrumB) noexcept;

    // The real signals (size samples each) whose spectra are a and b; the imaginary parts of
    // their DC and Nyquist bins are taken as zero.
    void inverse (SplitSpectrum a, SplitSpectrum b, float* signalA, float* signalB) noexcept;

private:
    // The complex transform of re + i im (size values each) into outRe + i outIm.
    void run (kiss_fft_cfg plan, const float* re, const float* im, float* outRe, float* outIm) noexcept;

    kiss_fft_cfg forwardPlan;
    kiss_fft_cfg inversePlan;
    std::vector<float> packed;      // size complex values, interleaved as the library stores them
    std::vector<float> transformed; // the library needs distinct input and output buffers
    std::vector<float> spectrumRe;  // the full spectrum of the pair, size values each
    std::vector<float> spectrumIm;
};
} // namespace orvalune
