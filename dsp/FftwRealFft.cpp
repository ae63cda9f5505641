#include "dsp/FftwRealFft.h"

#include <algorithm>
#include <mutex>

namespace orvalune
{
namespace
{
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool alignedForPlan (const float* p) noexcept
{
    return fftwf_alignment_of (const_cast<float*> (p)) == 0;
}
} // namespace

FftwRealFft::FftwRealFft (int transformSize)
    : Fft (transformSize)
{
    const std::lock_guard<std::mutex> lock (plannerMutex());
    samples = fftwf_alloc_real ((size_t) transformSize);
    bins = fftwf_alloc_complex ((size_t) getNumBins());
    forwardPlan = fftwf_plan_dft_r2c_1d (transformSize, samples, bins, FFTW_ESTIMATE);
    // A complex-to-real transform may overwrite its input; here that is the scratch bins.
    inversePlan = fftwf_plan_dft_c2r_1d (transformSize, bins, samples, FFTW_ESTIMATE);

    // The complex transforms work on the split arrays where they are, with no copy into the
    // library's interleaved layout and back. The split interface has no sign: the inverse is the
    // forward transform with real and imaginary parts swapped on both sides. Estimated plans
    // leave the arrays untouched; arrays off the library's alignment take unaligned plans.
    float* const re = complexInput();
    float* const outRe = complexOutput();
    const unsigned flags = FFTW_ESTIMATE | (alignedForPlan (re) && alignedForPlan (outRe) ? 0u : FFTW_UNALIGNED);
    const fftwf_iodim dimension { transformSize, 1, 1 };
    complexForwardPlan = fftwf_plan_guru_split_dft (1, &dimension, 0, nullptr, re, re + transformSize, outRe, outRe + transformSize, flags);
    complexInversePlan = fftwf_plan_guru_split_dft (1, &dimension, 0, nullptr, re + transformSize, re, outRe + transformSize, outRe, flags);
}

FftwRealFft::~FftwRealFft()
{
    const std::lock_guard<std::mutex> lock (plannerMutex());
    fftwf_destroy_plan (forwardPlan);
    fftwf_destroy_plan (inversePlan);
    fftwf_destroy_plan (complexForwardPlan);
    fftwf_destroy_plan (complexInversePlan);
    fftwf_free (samples);
    fftwf_free (bins);
}

void FftwRealFft::forward (const float* signal, SplitSpectrum spectrum) noexcept
{
    if (alignedForPlan (signal))
    {
        // The input is only read, whatever the signature says.
        fftwf_execute_dft_r2c (forwardPlan, const_cast<float*> (signal), bins);
    }
    else
    {
        std::copy (signal, signal + getSize(), samples);
        fftwf_execute_dft_r2c (forwardPlan, samples, bins);
    }

    const float* const __restrict interleaved = bins[0];
    float* const __restrict re = spectrum.re;
    float* const __restrict im = spectrum.im;
    for (int k = 0; k < getNumBins(); ++k)
    {
        re[k] = interleaved[2 * k];
        im[k] = interleaved[2 * k + 1];
    }
}

void FftwRealFft::inverse (SplitSpectrum spectrum, float* signal) noexcept
{
    float* const __restrict interleaved = bins[0];
    const float* const __restrict re = spectrum.re;
    const float* const __restrict im = spectrum.im;
    const int last = getNumBins() - 1;
    for (int k = 0; k <= last; ++k)
    {
        interleaved[2 * k] = re[k];
        interleaved[2 * k + 1] = im[k];
    }
    interleaved[1] = 0.0f;
    interleaved[2 * last + 1] = 0.0f;

    if (alignedForPlan (signal))
    {
        fftwf_execute_dft_c2r (inversePlan, bins, signal);
        return;
    }

    fftwf_execute_dft_c2r (inversePlan, bins, samples);
    std::copy (samples, samples + getSize(), signal);
}

void FftwRealFft::transformComplex (Direction direction) noexcept
{
    fftwf_execute (direction == Direction::forward ? complexForwardPlan : complexInversePlan);
}
} // namespace orvalune
