#include "dsp/KissRealFft.h"

namespace orvalune
{
namespace
{
// With Z = A + iB and both signals real: A[k] = (Z[k] + conj Z[N-k]) / 2 and
// B[k] = (Z[k] - conj Z[N-k]) / 2i; at DC, Z[N] is Z[0].
void separate (int size, const float* __restrict re, const float* __restrict im,
               float* __restrict aRe, float* __restrict aIm, float* __restrict bRe, float* __restrict bIm) noexcept
{
    aRe[0] = re[0];
    aIm[0] = 0.0f;
    bRe[0] = im[0];
    bIm[0] = 0.0f;
    for (int k = 1; k <= size / 2; ++k)
    {
        aRe[k] = 0.5f * (re[k] + re[size - k]);
        aIm[k] = 0.5f * (im[k] - im[size - k]);
        bRe[k] = 0.5f * (im[k] + im[size - k]);
        bIm[k] = 0.5f * (re[size - k] - re[k]);
    }
}

// The full spectrum of a + ib: Z[k] = A[k] + iB[k], and above Nyquist, where A and B continue
// as conjugates, Z[N-k] = conj A[k] + i conj B[k]. The imaginary parts of A and B at DC and
// Nyquist are dropped, as a real signal has none.
void combine (int size, const float* __restrict aRe, const float* __restrict aIm, const float* __restrict bRe,
              const float* __restrict bIm, float* __restrict re, float* __restrict im) noexcept
{
    const int half = size / 2;
    re[0] = aRe[0];
    im[0] = bRe[0];
    re[half] = aRe[half];
    im[half] = bRe[half];
    for (int k = 1; k < half; ++k)
    {
        re[k] = aRe[k] - bIm[k];
        im[k] = aIm[k] + bRe[k];
        re[size - k] = aRe[k] + bIm[k];
        im[size - k] = bRe[k] - aIm[k];
    }
}
} // namespace

KissRealFft::KissRealFft (int size)
    : Fft (size),
      realForwardPlan (kiss_fftr_alloc (size, 0, nullptr, nullptr)),
      realInversePlan (kiss_fftr_alloc (size, 1, nullptr, nullptr)),
      complexForwardPlan (kiss_fft_alloc (size, 0, nullptr, nullptr)),
      complexInversePlan (kiss_fft_alloc (size, 1, nullptr, nullptr)),
      bins ((size_t) getNumBins()),
      packed (2 * (size_t) size),
      transformed (2 * (size_t) size),
      spectrumRe ((size_t) size),
      spectrumIm ((size_t) size)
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

// The library stores complex values interleaved; everything here works on split arrays, where
// the mirrored loops above vectorise (backwards through interleaved pairs they do not).
void KissRealFft::runComplex (kiss_fft_cfg plan, const float* __restrict re, const float* __restrict im,
                              float* __restrict outRe, float* __restrict outIm) noexcept
{
    const int size = getSize();
    float* const __restrict z = packed.data();
    for (int n = 0; n < size; ++n)
    {
        z[2 * n] = re[n];
        z[2 * n + 1] = im[n];
    }

    kiss_fft (plan, reinterpret_cast<const kiss_fft_cpx*> (packed.data()), reinterpret_cast<kiss_fft_cpx*> (transformed.data()));

    const float* const __restrict t = transformed.data();
    for (int n = 0; n < size; ++n)
    {
        outRe[n] = t[2 * n];
        outIm[n] = t[2 * n + 1];
    }
}

void KissRealFft::forwardPair (const float* a, const float* b, SplitSpectrum spectrumA, SplitSpectrum spectrumB) noexcept
{
    runComplex (complexForwardPlan, a, b, spectrumRe.data(), spectrumIm.data());
    separate (getSize(), spectrumRe.data(), spectrumIm.data(), spectrumA.re, spectrumA.im, spectrumB.re, spectrumB.im);
}

void KissRealFft::inversePair (SplitSpectrum a, SplitSpectrum b, float* signalA, float* signalB) noexcept
{
    combine (getSize(), a.re, a.im, b.re, b.im, spectrumRe.data(), spectrumIm.data());
    runComplex (complexInversePlan, spectrumRe.data(), spectrumIm.data(), signalA, signalB);
}
} // namespace orvalune
