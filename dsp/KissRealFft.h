#pragma once

#include "dsp/Fft.h"

#include <kissfft/kiss_fft.h>
#include <kissfft/kiss_fftr.h>

#include <vector>

namespace orvalune
{
// KissFFT's transforms.
class KissRealFft : public Fft
{
public:
    explicit KissRealFft (int size);
    ~KissRealFft() override;

    void forward (const float* signal, SplitSpectrum spectrum) noexcept override;
    void inverse (SplitSpectrum spectrum, float* signal) noexcept override;

protected:
    void transformComplex (Direction direction) noexcept override;

private:
    kiss_fftr_cfg realForwardPlan;
    kiss_fftr_cfg realInversePlan;
    kiss_fft_cfg complexForwardPlan;
    kiss_fft_cfg complexInversePlan;
    std::vector<kiss_fft_cpx> bins;   // getNumBins() values, interleaved as the library stores them
    std::vector<float> packed;        // size complex values, interleaved
    std::vector<float> transformed;   // the library needs distinct input and output buffers
};
} // namespace orvalune
