#pragma once

#include "dsp/Fft.h"

#include <fftw3.h>

namespace orvalune
{
// FFTW's single-precision real transforms. Plans are made with FFTW_ESTIMATE, which chooses
// without timing anything, so every run on a machine computes with the same plan and renders
// the same bits. The planner is not thread-safe: making and destroying plans is serialised
// across the process; executing them is not, as FFTW allows.
//
// The real plans are made on aligned buffers of this object and executed on the caller's
// arrays through FFTW's new-array functions, which need the same alignment: a signal that
// lacks it goes through an aligned scratch buffer instead. The complex transforms of pairs are
// planned on the split arrays of the pair buffers themselves, so nothing is interleaved.
class FftwRealFft : public Fft
{
public:
    explicit FftwRealFft (int size);
    ~FftwRealFft() override;

    void forward (const float* signal, SplitSpectrum spectrum) noexcept override;
    void inverse (SplitSpectrum spectrum, float* signal) noexcept override;

protected:
    void transformComplex (Direction direction) noexcept override;

private:
    float* samples = nullptr;            // size values
    fftwf_complex* bins = nullptr;       // getNumBins() values, interleaved as the library stores them
    fftwf_plan forwardPlan = nullptr;
    fftwf_plan inversePlan = nullptr;
    fftwf_plan complexForwardPlan = nullptr;
    fftwf_plan complexInversePlan = nullptr;
};
} // namespace orvalune
