// Filter-bank builds from measured sets, and the convolution they lead to.
// "x_realtime" is seconds of audio rendered per second of CPU time.
#include "dsp/BinauralConvolver.h"
#include "dsp/FilterBankBuilder.h"
#include "dsp/FilterBankUpdater.h"
#include "dsp/VirtualSpeakerPanner.h"
#include "layouts/SpeakerLayout.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace orvalune;

constexpr int layout714 = 21; // 7.1.4 - L R C Lfe Ls Rs Sl Sr Tl Tr Tls Trs
constexpr int blockSize = 512;
constexpr double hostRate = 48000.0;
constexpr double pi = 3.14159265358979323846;

std::vector<float> noise (size_t length, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<float> signal (length);
    for (float& x : signal)
        x = uniform (random);
    return signal;
}

// Random responses at `count` positions: one on every grid direction when count is 74, else
// spread evenly over the sphere (a Fibonacci lattice, as dense measured grids are).
HrirSet measuredSet (int count, int irLength, int sampleRate)
{
    const bool onGrid = count == grid::numDirections;
    const int m = count;

    HrirSet set;
    set.irLength = irLength;
    set.sampleRate = sampleRate;
    set.measurementCount = m;
    set.delays.assign ((size_t) ear::count * (size_t) m, 0);
    set.ir = noise ((size_t) ear::count * (size_t) m * (size_t) irLength, 7u);

    for (int i = 0; i < m; ++i)
    {
        const double z = 1.0 - 2.0 * (i + 0.5) / m;
        set.azimuths.push_back (onGrid ? (float) grid::azimuthOf (i) : (float) std::fmod (i * 137.50776, 360.0));
        set.elevations.push_back (onGrid ? (float) grid::elevationOf (i) : (float) (std::asin (z) * 180.0 / pi));
        set.distances.push_back (1.0f);
    }
    return set;
}

void customBuild (benchmark::State& state)
{
    const HrirSet set = measuredSet ((int) state.range (0), (int) state.range (1), (int) state.range (2));
    const int rate = (int) state.range (3);
    FilterBankBuilder builder;

    int partitions = 0;
    for (auto _ : state)
    {
        const auto filters = builder.buildCustom (set, rate);
        partitions = filters->getNumPartitions();
        benchmark::DoNotOptimize (filters.get());
    }
    state.counters["partitions"] = partitions;
}

// The grid directions the panners of a layout feed, as the processor aims them.
std::vector<int> directionsFedBy (int configuration)
{
    const SpeakerLayout& layout = SpeakerLayout::get (configuration);
    std::vector<bool> fed ((size_t) grid::numDirections, false);
    for (int c = 0; c < layout.numChannels; ++c)
    {
        VirtualSpeakerPanner panner;
        panner.setDirection (-layout.azimuth[c], layout.elevation[c]);
        for (int d = 0; d < grid::numDirections; ++d)
            fed[(size_t) d] = fed[(size_t) d] || panner.getTargetWeights()[(size_t) d] != 0.0f;
    }

    std::vector<int> directions;
    for (int d = 0; d < grid::numDirections; ++d)
        if (fed[(size_t) d])
            directions.push_back (d);
    return directions;
}

// Built-in responses for one partition; a measured set of 51200 taps on the grid for more.
void convolveLayout (benchmark::State& state)
{
    const int partitions = (int) state.range (0);
    BinauralConvolver engine;
    if (partitions > 1)
    {
        FilterBankUpdater updater (engine.getFilterSets());
        updater.setMeasuredSet (measuredSet (grid::numDirections, partitions * partition::length, (int) hostRate));
        updater.update ({ HrirSource::sofa, BuiltinVariant::measured, (int) hostRate });
    }

    const std::vector<int> directions = directionsFedBy (layout714);
    const std::vector<float> feed = noise (blockSize, 3u);
    const std::vector<float> silence (blockSize, 0.0f);
    std::vector<const float*> buses ((size_t) grid::numDirections, silence.data());
    for (int d : directions)
        buses[(size_t) d] = feed.data();
    std::vector<float> left (blockSize), right (blockSize);
    float* outputs[] = { left.data(), right.data() };

    // Takes the new filters over before timing starts.
    engine.process (buses.data(), outputs, blockSize);
    if (engine.getActivePartitionCount() != partitions)
        state.SkipWithError ("the filters in force do not have the partition count asked for");

    // Whether the long partitions' work is spread over the steps: the median time of each of
    // the longFactor blocks of a long block, the slowest against the fastest. A block that did
    // all of the work would stand out by several times; medians ignore the scheduler's pauses.
    std::array<std::vector<double>, partition::longFactor> blockTimes;
    for (auto& times : blockTimes)
        times.reserve (1 << 16);
    int block = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int d : directions)
            engine.markDirectionActive (d);
        engine.process (buses.data(), outputs, blockSize);
        benchmark::DoNotOptimize (left.data());
        blockTimes[(size_t) block].push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
        block = (block + 1) % partition::longFactor;
    }
    std::vector<double> medians;
    for (auto& times : blockTimes)
    {
        std::nth_element (times.begin(), times.begin() + (long) times.size() / 2, times.end());
        medians.push_back (times[times.size() / 2]);
    }
    state.counters["directions"] = (double) directions.size();
    state.counters["slowest_over_fastest_block"] = *std::max_element (medians.begin(), medians.end())
                                                 / *std::min_element (medians.begin(), medians.end());
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / hostRate,
                                                       benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (customBuild)
    ->ArgNames ({ "measurements", "taps", "setRate", "hostRate" })
    ->Args ({ 2354, 128, 48000, 48000 })
    ->Args ({ 2354, 128, 48000, 96000 })
    ->Args ({ 74, 51200, 48000, 48000 }) // one measurement on each grid direction
    ->Unit (benchmark::kMillisecond);

BENCHMARK (convolveLayout)->ArgName ("partitions")->Arg (1)->Arg (100)->Unit (benchmark::kMicrosecond);
