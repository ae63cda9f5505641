#include "dsp/PairedRealFft.h"

namespace orvalune
{
namespace
{
constexpr int half = PairedRealFft::size / 2;
static_assert (half + 1 == FilterSet::numBins, "the spectra hold the bins from DC to Nyquist");
} // namespace

PairedRealFft::PairedRealFft()
    : forwardPlan (kiss_fft_alloc (size, 0, nullptr, nullptr)),
      inversePlan (kiss_fft_alloc (size, 1, nullptr, nullptr)),
      packed ((size_t) size),
      transformed ((size_t) size)
{
}

PairedRealFft::~PairedRealFft()
{
    kiss_fft_free (forwardPlan);
    kiss_fft_free (inversePlan);
}

void PairedRealFft::forward (const float* a, const float* b, SplitSpectrum spectrumA, SplitSpectrum spectrumB) noexcept
{
    for (int n = 0; n < size; ++n)
        packed[(size_t) n] = { a[n], b[n] };

    kiss_fft (forwardPlan, packed.data(), transformed.data());

    // With Z = A + iB and both signals real: A[k] = (Z[k] + conj Z[N-k]) / 2 and
    // B[k] = (Z[k] - conj Z[N-k]) / 2i.
    for (int k = 0; k <= half; ++k)
    {
        const kiss_fft_cpx z = transformed[(size_t) k];
        const kiss_fft_cpx mirror = transformed[(size_t) ((size - k) & (size - 1))];
        spectrumA.re[k] = 0.5f * (z.r + mirror.r);
        spectrumA.im[k] = 0.5f * (z.i - mirror.i);
        spectrumB.re[k] = 0.5f * (z.i + mirror.i);
        spectrumB.im[k] = 0.5f * (mirror.r - z.r);
    }
}

void PairedRealFft::inverse (SplitSpectrum a, SplitSpectrum b, float* signalA, float* signalB) noexcept
{
    // The full spectrum of a + ib: Z[k] = A[k] + iB[k], and above Nyquist, where A and B
    // continue as conjugates, Z[N-k] = conj A[k] + i conj B[k].
    packed[0] = { a.re[0], b.re[0] };
    packed[(size_t) half] = { a.re[half], b.re[half] };
    for (int k = 1; k < half; ++k)
    {
        packed[(size_t) k] = { a.re[k] - b.im[k], a.im[k] + b.re[k] };
        packed[(size_t) (size - k)] = { a.re[k] + b.im[k], b.re[k] - a.im[k] };
    }

    kiss_fft (inversePlan, packed.data(), transformed.data());

    for (int n = 0; n < size; ++n)
    {
        signalA[n] = transformed[(size_t) n].r;
        signalB[n] = transformed[(size_t) n].i;
    }
}
} // namespace orvalune
