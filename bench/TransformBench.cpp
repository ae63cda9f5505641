// Two real transforms, as the engine needs them for every pair of active directions (forward)
// and for the two ears (inverse), with each library the build holds, side by side; sizes from
// the engine's partitions up to the longer transforms of long response sets.
#include "dsp/Fft.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
using namespace orvalune;

std::vector<float> zeroPaddedNoise (int size, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<float> x ((size_t) size, 0.0f);
    for (int n = 0; n < size / 2; ++n)
        x[(size_t) n] = uniform (random);
    return x;
}

struct SplitPair
{
    explicit SplitPair (int numBins) : bins (numBins), store (4 * (size_t) numBins, 0.25f) {}
    int bins;
    std::vector<float> store;
    SplitSpectrum a() { return { store.data(), store.data() + bins }; }
    SplitSpectrum b() { return { store.data() + 2 * bins, store.data() + 3 * bins }; }
};

void forwardPair (benchmark::State& state)
{
    const auto library = (Fft::Library) state.range (0);
    const int size = (int) state.range (1);
    const auto fft = Fft::create (size, library);
    const auto x = zeroPaddedNoise (size, 1), y = zeroPaddedNoise (size, 2);
    SplitPair out (fft->getNumBins());
    for (auto _ : state)
    {
        fft->forwardPair (x.data(), y.data(), out.a(), out.b());
        benchmark::DoNotOptimize (out.store.data());
    }
}

void inversePair (benchmark::State& state)
{
    const auto library = (Fft::Library) state.range (0);
    const int size = (int) state.range (1);
    const auto fft = Fft::create (size, library);
    SplitPair in (fft->getNumBins());
    std::vector<float> out (2 * (size_t) size);
    for (auto _ : state)
    {
        fft->inversePair (in.a(), in.b(), out.data(), out.data() + size);
        benchmark::DoNotOptimize (out.data());
    }
}

void librariesAndSizes (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "library", "size" }); // library 0: FFTW, 1: KissFFT
    for (auto library : { Fft::Library::fftw, Fft::Library::kissfft })
        if (Fft::isAvailable (library))
            for (int size : { 1024, 4096, 16384 })
                benchmark->Args ({ (int) library, size });
}
} // namespace

BENCHMARK (forwardPair)->Apply (librariesAndSizes);
BENCHMARK (inversePair)->Apply (librariesAndSizes);
