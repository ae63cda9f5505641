#pragma once

#include "dsp/SplitSpectrum.h"

#include <memory>
#include <vector>

namespace orvalune
{
// Real FFTs of one power-of-two size, forward and inverse, between real signals and split
// spectra of size / 2 + 1 bins (DC to Nyquist). Transforms are unnormalised: a forward-inverse
// round trip gains the size.
//
// Objects are made off the audio thread, where the library prepares everything a transform
// needs; forward and inverse then never allocate, lock or wait. One object serves one thread
// at a time (it holds scratch), but objects of any library may be made and used on several
// threads at once.
class Fft
{
public:
    enum class Library
    {
        fftw,
        kissfft
    };

    // The library chosen when the project was configured.
    static Library defaultLibrary() noexcept;
    static bool isAvailable (Library library) noexcept;

    // A transform of `size` points with the library, or with the default one when the library
    // was left out of the build.
    static std::unique_ptr<Fft> create (int size, Library library = defaultLibrary());

    virtual ~Fft() = default;
    Fft (const Fft&) = delete;
    Fft& operator= (const Fft&) = delete;

    int getSize() const noexcept { return size; }
    int getNumBins() const noexcept { return size / 2 + 1; }

    // The spectrum of `signal` (size samples).
    virtual void forward (const float* signal, SplitSpectrum spectrum) noexcept = 0;

    // The real signal (size samples) whose spectrum is given; the imaginary parts of the DC
    // and Nyquist bins are taken as zero, as a real signal has none. The spectrum is left as it was.
    virtual void inverse (SplitSpectrum spectrum, float* signal) noexcept = 0;

    // Two transforms done as one complex transform: the pair goes in as the real and the
    // imaginary part, and the conjugate symmetry of real spectra separates the result. Both
    // libraries do a complex transform of the engine's size for less than two real ones.
    // a and b hold numSamples samples each (at most size); the rest of each signal is zero.
    void forwardPair (const float* a, const float* b, SplitSpectrum spectrumA, SplitSpectrum spectrumB, int numSamples) noexcept;
    void forwardPair (const float* a, const float* b, SplitSpectrum spectrumA, SplitSpectrum spectrumB) noexcept
    {
        forwardPair (a, b, spectrumA, spectrumB, size);
    }
    void inversePair (SplitSpectrum a, SplitSpectrum b, float* signalA, float* signalB) noexcept;

protected:
    explicit Fft (int transformSize);

    enum class Direction
    {
        forward,
        inverse
    };

    // The pair transforms' complex signals, split: size real parts, then size imaginary parts.
    float* complexInput() noexcept { return pairInput.data(); }
    float* complexOutput() noexcept { return pairOutput.data(); }

    // The unnormalised complex transform of complexInput() into complexOutput().
    virtual void transformComplex (Direction direction) noexcept = 0;

private:
    const int size;
    std::vector<float> pairInput;  // 2 x size
    std::vector<float> pairOutput; // 2 x size
};
} // namespace orvalune
