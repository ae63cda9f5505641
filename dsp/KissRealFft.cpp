#include "dsp/KissRealFft.h"

namespace orvalune
{
KissRealFft::KissRealFft (int transformSize)
    : Fft (transformSize),
      realForwardPlan (kiss_fftr_alloc (transformSize, 0, nullptr, nullptr)),
      realInversePlan (kiss_fftr_alloc (transformSize, 1, nullptr, nullptr)),
      complexForwardPlan (kiss_fft_alloc (transformSize, 0, nullptr, nullptr)),
      complexInversePlan (kiss_fft_alloc (transformSize, 1, nullptr, nullptr)),
      bins ((size_t) getNumBins()),
      packed (2 * (size_t) transformSize),
      transformed (2 * (size_t) transformSize)
{
}

KissRealFft::~KissRealFft()
{
    kiss_fftr_free (realForwardPlan);
    kiss_fftr_free (realInversePlan);
    kiss_fft_free (complexForwardPlan);
    kiss_fft_free (complexInversePlan);
}

void KissRealFft::forward (const float* signal, SplitSpectrum spectrum) noexcept
{
    kiss_fftr (realForwardPlan, signal, bins.data());
    for (int k = 0; k < getNumBins(); ++k)
    {
        spectrum.re[k] = bins[(size_t) k].r;
        spectrum.im[k] = bins[(size_t) k].i;
    }
}

void KissRealFft::inverse (SplitSpectrum spectrum, float* signal) noexcept
{
    const int last = getNumBins() - 1;
    for (int k = 0; k <= last; ++k)
        bins[(size_t) k] = { spectrum.re[k], spectrum.im[k] };
    bins[0].i = 0.0f;
    bins[(size_t) last].i = 0.0f;
    kiss_fftri (realInversePlan, bins.data(), signal);
}

// The library stores complex values interleaved; the pairing works on split arrays, where its
// mirrored loops vectorise (backwards through interleaved pairs they do not).
void KissRealFft::transformComplex (Direction direction) noexcept
{
    const int length = getSize();
    const kiss_fft_cfg plan = direction == Direction::forward ? complexForwardPlan : complexInversePlan;
    const float* const __restrict re = complexInput();
    const float* const __restrict im = re + length;
    float* const __restrict z = packed.data();
    for (int n = 0; n < length; ++n)
    {
        z[2 * n] = re[n];
        z[2 * n + 1] = im[n];
    }

    kiss_fft (plan, reinterpret_cast<const kiss_fft_cpx*> (packed.data()), reinterpret_cast<kiss_fft_cpx*> (transformed.data()));

    const float* const __restrict t = transformed.data();
    float* const __restrict outRe = complexOutput();
    float* const __restrict outIm = outRe + length;
    for (int n = 0; n < length; ++n)
    {
        outRe[n] = t[2 * n];
        outIm[n] = t[2 * n + 1];
    }
}
} // namespace orvalune
