#pragma once

#include "dsp/Fft.h"

#include <kissfft/kiss_fft.h>
#include <kissfft/kiss_fftr.h>

#include <vector>

namespace orvalune
{
// KissFFT's transforms. A pair of real transforms is done as one complex transform, with the
// pair going in as the real and the imaginary part and the conjugate symmetry of real spectra
// separating the result: the library's complex transform costs less than two of its real ones,
// in both directions.
class KissRealFft : public Fft
{
public:
    explicit KissRealFft (int size);
    ~KissRealFft() override;

    void forward (const float* signal, SplitSpectrum spectrum) noexcept override;
    void inverse (SplitSpectrum spectrum, float* signal) noexcept override;
    void forwardPair (const float* a, const float* b, SplitSpectrum spectrumA, SplitSpectrum spectrumB) noexcept override;
    void inversePair (SplitSpectrum a, SplitSpectrum b, float* signalA, float* signalB) noexcept override;

private:
    // The complex transform of re + i im (size values each) into outRe + i outIm.
    void runComplex (kiss_fft_cfg plan, const float* re, const float* im, float* outRe, float* outIm) noexcept;

    kiss_fftr_cfg realForwardPlan;
    kiss_fftr_cfg realInversePlan;
    kiss_fft_cfg complexForwardPlan;
    kiss_fft_cfg complexInversePlan;
    std::vector<kiss_fft_cpx> bins;   // getNumBins() values, interleaved as the library stores them
    std::vector<float> packed;        // size complex values, interleaved
    std::vector<float> transformed;   // the library needs distinct input and output buffers
    std::vector<float> spectrumRe;    // the full spectrum of a pair, size values each
    std::vector<float> spectrumIm;
};
} // namespace orvalune
