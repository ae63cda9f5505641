#include "dsp/Fft.h"

#include "dsp/KissRealFft.h"
#if ORVALUNE_WITH_FFTW
 #include "dsp/FftwRealFft.h"
#endif

#include <algorithm>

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

Fft::Fft (int transformSize)
    : size (transformSize),
      pairInput (2 * (size_t) transformSize),
      pairOutput (2 * (size_t) transformSize)
{
}

Fft::Library Fft::defaultLibrary() noexcept
{
    return isAvailable (Library::fftw) ? Library::fftw : Library::kissfft;
}

bool Fft::isAvailable (Library library) noexcept
{
    return library == Library::kissfft || ORVALUNE_WITH_FFTW;
}

std::unique_ptr<Fft> Fft::create (int size, Library library)
{
#if ORVALUNE_WITH_FFTW
    if (library == Library::fftw)
        return std::make_unique<FftwRealFft> (size);
#endif
    (void) library;
    return std::make_unique<KissRealFft> (size);
}

void Fft::forwardPair (const float* a, const float* b, SplitSpectrum spectrumA, SplitSpectrum spectrumB, int numSamples) noexcept
{
    float* const re = pairInput.data();
    float* const im = re + size;
    std::copy (a, a + numSamples, re);
    std::fill (re + numSamples, im, 0.0f);
    std::copy (b, b + numSamples, im);
    std::fill (im + numSamples, im + size, 0.0f);
    transformComplex (Direction::forward);
    separate (size, pairOutput.data(), pairOutput.data() + size, spectrumA.re, spectrumA.im, spectrumB.re, spectrumB.im);
}

void Fft::inversePair (SplitSpectrum a, SplitSpectrum b, float* signalA, float* signalB) noexcept
{
    combine (size, a.re, a.im, b.re, b.im, pairInput.data(), pairInput.data() + size);
    transformComplex (Direction::inverse);
    std::copy (pairOutput.begin(), pairOutput.begin() + size, signalA);
    std::copy (pairOutput.begin() + size, pairOutput.end(), signalB);
}
} // namespace orvalune
