// Two real 1024-point transforms, as the engine needs them for every pair of active directions
// (forward) and for the two ears (inverse): the library's real transforms one after the other
// against one complex transform of the pair.
#include "dsp/PairedRealFft.h"

#include <benchmark/benchmark.h>
#include <kissfft/kiss_fftr.h>

#include <random>
#include <vector>

namespace
{
using namespace orvalune;

constexpr int N = PairedRealFft::size;
constexpr int numBins = partition::numBins;

std::vector<float> zeroPaddedNoise (unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<float> x ((size_t) N, 0.0f);
    for (int n = 0; n < N / 2; ++n)
        x[(size_t) n] = uniform (random);
    return x;
}

struct SplitPair
{
    std::vector<float> store = std::vector<float> (4 * (size_t) numBins);
    SplitSpectrum a() { return { store.data(), store.data() + numBins }; }
    SplitSpectrum b() { return { store.data() + 2 * numBins, store.data() + 3 * numBins }; }
};

void forwardTwoRealTransforms (benchmark::State& state)
{
    const auto x = zeroPaddedNoise (1), y = zeroPaddedNoise (2);
    kiss_fftr_cfg plan = kiss_fftr_alloc (N, 0, nullptr, nullptr);
    std::vector<kiss_fft_cpx> bins ((size_t) numBins);
    SplitPair out;
    for (auto _ : state)
    {
        forwardTransform (plan, x.data(), out.a(), bins.data());
        forwardTransform (plan, y.data(), out.b(), bins.data());
        benchmark::DoNotOptimize (out.store.data());
    }
    kiss_fftr_free (plan);
}
BENCHMARK (forwardTwoRealTransforms);

void forwardPaired (benchmark::State& state)
{
    const auto x = zeroPaddedNoise (1), y = zeroPaddedNoise (2);
    PairedRealFft fft;
    SplitPair out;
    for (auto _ : state)
    {
        fft.forward (x.data(), y.data(), out.a(), out.b());
        benchmark::DoNotOptimize (out.store.data());
    }
}
BENCHMARK (forwardPaired);

void inverseTwoRealTransforms (benchmark::State& state)
{
    const std::vector<kiss_fft_cpx> left ((size_t) numBins, { 0.25f, -0.5f }), right ((size_t) numBins, { -0.75f, 0.5f });
    kiss_fftr_cfg plan = kiss_fftr_alloc (N, 1, nullptr, nullptr);
    std::vector<float> out (2 * (size_t) N);
    for (auto _ : state)
    {
        kiss_fftri (plan, left.data(), out.data());
        kiss_fftri (plan, right.data(), out.data() + N);
        benchmark::DoNotOptimize (out.data());
    }
    kiss_fftr_free (plan);
}
BENCHMARK (inverseTwoRealTransforms);

void inversePaired (benchmark::State& state)
{
    PairedRealFft fft;
    SplitPair in;
    std::fill (in.store.begin(), in.store.end(), 0.25f);
    std::vector<float> out (2 * (size_t) N);
    for (auto _ : state)
    {
        fft.inverse (in.a(), in.b(), out.data(), out.data() + N);
        benchmark::DoNotOptimize (out.data());
    }
}
BENCHMARK (inversePaired);
} // namespace
