#include "dsp/Fft.h"

#include "dsp/KissRealFft.h"
#if ORVALUNE_WITH_FFTW
 #include "dsp/FftwRealFft.h"
#endif

namespace orvalune
{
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

void Fft::forwardPair (const float* a, const float* b, SplitSpectrum spectrumA, SplitSpectrum spectrumB) noexcept
{
    forward (a, spectrumA);
    forward (b, spectrumB);
}

void Fft::inversePair (SplitSpectrum a, SplitSpectrum b, float* signalA, float* signalB) noexcept
{
    inverse (a, signalA);
    inverse (b, signalB);
}
} // namespace orvalune
