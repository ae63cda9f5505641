#include "dsp/BinauralConvolver.h"
#include "dsp/FilterBankUpdater.h"
#include "hrir/BuiltinHrirTables.h"
#include "support/MeasuredSets.h"

#include <gtest/gtest.h>
#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

namespace orvalune
{
struct BinauralConvolverTestAccess
{
    static int inputFill (const BinauralConvolver& engine) { return engine.inputFill; }
};

namespace
{
using Access = BinauralConvolverTestAccess;
using test::Measurement;

constexpr int L = partition::length;
constexpr int numDirections = grid::numDirections;

using Signal = std::vector<float>;
using Feeds = std::vector<Signal>;                                        // [direction]; empty = silent
using Responses = std::array<std::array<Signal, numDirections>, ear::count>; // [ear][direction]; empty = silent

Signal noise (int length, unsigned seed, int begin, int end)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    Signal signal ((size_t) length, 0.0f);
    for (int n = begin; n < end; ++n)
        signal[(size_t) n] = uniform (random);
    return signal;
}

Signal impulse (int length, int at)
{
    Signal signal ((size_t) length, 0.0f);
    signal[(size_t) at] = 1.0f;
    return signal;
}

Responses builtinResponses (const float* table = builtin::defaultTable())
{
    Responses responses;
    for (int e = 0; e < ear::count; ++e)
        for (int d = 0; d < numDirections; ++d)
        {
            const float* row = table + builtin::rowOffset (e, d);
            responses[(size_t) e][(size_t) d].assign (row, row + builtin::tapsPerRow);
        }
    return responses;
}

// Random responses filling numPartitions partitions on the given directions; with sparseTaps
// above zero only that many taps (and always the first and the last) are non-zero.
Responses randomResponses (const std::vector<int>& directions, int numPartitions, unsigned seed, int sparseTaps = 0)
{
    const int length = numPartitions * L;
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::uniform_int_distribution<int> position (0, length - 1);

    Responses responses;
    for (auto& perEar : responses)
        for (int d : directions)
        {
            Signal& h = perEar[(size_t) d];
            h.assign ((size_t) length, 0.0f);
            if (sparseTaps == 0)
            {
                for (float& tap : h)
                    tap = uniform (random);
                continue;
            }
            for (int k = 0; k < sparseTaps; ++k)
                h[(size_t) position (random)] = uniform (random);
            h.front() = uniform (random);
            h.back() = uniform (random);
        }
    return responses;
}

Signal randomTable (unsigned seed)
{
    return noise (builtin::tableSize, seed, 0, builtin::tableSize);
}

// Transforms every 512-tap head partition of the responses the way a filter-bank build does,
// and hands the rest of a long set to its long stage.
std::unique_ptr<FilterSet> makeFilterSet (const Responses& responses, int numPartitions,
                                          Fft::Library library = Fft::defaultLibrary())
{
    auto set = std::make_unique<FilterSet> (numPartitions, library);
    const PartitionLayout& layout = set->getLayout();
    kiss_fftr_cfg plan = kiss_fftr_alloc (partition::fftSize, 0, nullptr, nullptr);
    std::vector<float> frame ((size_t) partition::fftSize);
    std::vector<kiss_fft_cpx> bins ((size_t) partition::numBins);

    for (int e = 0; e < ear::count; ++e)
        for (int d = 0; d < numDirections; ++d)
        {
            const Signal& h = responses[(size_t) e][(size_t) d];
            if (LongPartitionStage* stage = set->getLongStage(); stage != nullptr && (size_t) layout.firstLongTap() < h.size())
            {
                Signal rest ((size_t) (numPartitions * L - layout.firstLongTap()), 0.0f);
                std::copy (h.begin() + layout.firstLongTap(), h.begin() + std::min (h.size(), (size_t) numPartitions * L), rest.begin());
                stage->setResponse (e, d, rest.data());
            }

            for (int p = 0; p < layout.headCount && (size_t) (p * L) < h.size(); ++p)
            {
                std::fill (frame.begin(), frame.end(), 0.0f);
                std::copy (h.begin() + p * L, h.begin() + std::min ((size_t) ((p + 1) * L), h.size()), frame.begin());
                kiss_fftr (plan, frame.data(), bins.data());

                const SplitSpectrum spectrum = set->filter (e, d, p);
                for (int k = 0; k < partition::numBins; ++k)
                {
                    spectrum.re[k] = bins[(size_t) k].r;
                    spectrum.im[k] = bins[(size_t) k].i;
                }
            }
        }

    kiss_fftr_free (plan);
    return set;
}

// Runs one step on silence with no direction active, so that a published set is taken over
// without anything to cross-fade.
void takeOverOnSilence (BinauralConvolver& engine)
{
    const Signal silence ((size_t) L, 0.0f);
    Signal left ((size_t) L);
    Signal right ((size_t) L);
    std::array<const float*, numDirections> buses;
    buses.fill (silence.data());
    float* outputs[] = { left.data(), right.data() };
    engine.process (buses.data(), outputs, L);
    ASSERT_FALSE (engine.getFilterSets().isTakeoverPending());
}

// Publishes the one-partition filters of an HRIR table laid out like the built-in ones.
void publishTable (BinauralConvolver& engine, const float* table)
{
    FilterBankBuilder builder;
    builder.setWorkingTable (table);
    engine.getFilterSets().publish (builder.buildBuiltin());
}

void install (BinauralConvolver& engine, const Responses& responses, int numPartitions,
              Fft::Library library = Fft::defaultLibrary())
{
    engine.getFilterSets().publish (makeFilterSet (responses, numPartitions, library));
    takeOverOnSilence (engine);
    ASSERT_EQ (engine.getActivePartitionCount(), numPartitions);
}

// Feeds the engine block by block the way the processor does: like a panner, it marks a
// direction in every block in which its feed is not silent.
class Driver
{
public:
    Driver (BinauralConvolver& engineToDrive, Feeds feedsToPlay, int totalLength)
        : engine (engineToDrive), feeds (std::move (feedsToPlay)), length (totalLength), silence ((size_t) totalLength, 0.0f)
    {
        feeds.resize ((size_t) numDirections);
        for (auto& output : outputs)
            output.assign ((size_t) length, 0.0f);
    }

    void run (int numSamples, bool markFedDirections = true)
    {
        numSamples = std::min (numSamples, length - position);
        std::array<const float*, numDirections> buses;

        for (int d = 0; d < numDirections; ++d)
        {
            const Signal& feed = feeds[(size_t) d].empty() ? silence : feeds[(size_t) d];
            buses[(size_t) d] = feed.data() + position;

            const auto stretch = feed.begin() + position;
            if (markFedDirections && std::any_of (stretch, stretch + numSamples, [] (float x) { return x != 0.0f; }))
                engine.markDirectionActive (d);
        }

        float* outs[] = { outputs[0].data() + position, outputs[1].data() + position };
        engine.process (buses.data(), outs, numSamples);
        position += numSamples;
    }

    void runToEnd (int blockSize)
    {
        while (position < length)
            run (blockSize);
    }

    int getPosition() const noexcept { return position; }
    const Signal& output (int e) const { return outputs[(size_t) e]; }

private:
    BinauralConvolver& engine;
    Feeds feeds;
    int length;
    int position = 0;
    Signal silence;
    std::array<Signal, ear::count> outputs;
};

struct Unweighted
{
    double operator() (int, int, int) const noexcept { return 1.0; }
};

using Expected = std::array<std::vector<double>, ear::count>;

// Direct time-domain convolution of every feed with its response, summed over directions and
// delayed by the engine's latency. `share (s, k, t)` scales the product of input sample s and
// tap k landing on output sample t.
template <typename PairShare = Unweighted>
Expected directConvolution (const Feeds& feeds, const Responses& responses, int length, PairShare share = {})
{
    Expected expected;
    for (int e = 0; e < ear::count; ++e)
    {
        std::vector<double>& y = expected[(size_t) e];
        y.assign ((size_t) length, 0.0);

        for (size_t d = 0; d < feeds.size(); ++d)
        {
            const Signal& x = feeds[d];
            const Signal& h = responses[(size_t) e][d];

            std::vector<std::pair<int, double>> taps;
            for (size_t k = 0; k < h.size(); ++k)
                if (h[k] != 0.0f)
                    taps.emplace_back ((int) k, (double) h[k]);

            for (int s = 0; s + L < length && (size_t) s < x.size(); ++s)
            {
                if (x[(size_t) s] == 0.0f)
                    continue;
                for (const auto& [k, tap] : taps)
                {
                    const int t = s + k + L;
                    if (t >= length)
                        break;
                    y[(size_t) t] += (double) x[(size_t) s] * tap * share (s, k, t);
                }
            }
        }
    }
    return expected;
}

void expectOutputMatches (const Driver& driver, const Expected& expected)
{
    for (int e = 0; e < ear::count; ++e)
    {
        const std::vector<double>& y = expected[(size_t) e];
        const Signal& actual = driver.output (e);

        double peak = 0.0;
        for (double v : y)
            peak = std::max (peak, std::abs (v));
        ASSERT_GT (peak, 0.0) << "ear " << e;

        double worst = 0.0;
        size_t worstAt = 0;
        for (size_t t = 0; t < y.size(); ++t)
        {
            const double error = std::abs ((double) actual[t] - y[t]);
            if (error > worst)
            {
                worst = error;
                worstAt = t;
            }
        }

        EXPECT_LE (worst, 1.0e-5 * peak) << "ear " << e << ", worst at sample " << worstAt << ": got "
                                         << actual[worstAt] << ", expected " << y[worstAt] << " (peak " << peak << ")";
    }
}

Feeds feedsOn (const std::map<int, Signal>& signals)
{
    Feeds feeds ((size_t) numDirections);
    for (const auto& [d, signal] : signals)
        feeds[(size_t) d] = signal;
    return feeds;
}

Feeds masked (const Feeds& feeds, int begin, int end)
{
    Feeds result = feeds;
    for (Signal& signal : result)
        for (size_t n = 0; n < signal.size(); ++n)
            if ((int) n < begin || (int) n >= end)
                signal[n] = 0.0f;
    return result;
}

const std::vector<int> blockSizes { 1, 64, 511, 512, 513, 1000, 8192 };

//==============================================================================
class ConvolverBlockSize : public ::testing::TestWithParam<int>
{
};

TEST_P (ConvolverBlockSize, ImpulseYieldsTheBuiltinResponseExactlyOnePartitionLater)
{
    const int blockSize = GetParam();
    const int length = std::max (4 * L, blockSize);
    BinauralConvolver engine;

    for (int d : { 30, 73 })
    {
        SCOPED_TRACE ("direction " + std::to_string (d));
        const Feeds feeds = feedsOn ({ { d, impulse (length, 0) } });
        Driver driver (engine, feeds, length);
        driver.runToEnd (blockSize);
        expectOutputMatches (driver, directConvolution (feeds, builtinResponses(), length));
    }
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, ConvolverBlockSize, ::testing::ValuesIn (blockSizes));

//==============================================================================
struct ConvolutionCase
{
    int blockSize;
    int numPartitions; // 1 = the built-in filters the engine starts with
};

std::ostream& operator<< (std::ostream& out, const ConvolutionCase& c)
{
    return out << "block " << c.blockSize << ", partitions " << c.numPartitions;
}

class DirectConvolutionMatch : public ::testing::TestWithParam<ConvolutionCase>
{
protected:
    struct Scenario
    {
        int length = 0;
        Responses responses;
        Feeds feeds;
        Expected expected;
    };

    // The reference is the costly part and does not depend on the block size: one per filter set.
    static const Scenario& scenario (int numPartitions)
    {
        static std::map<int, Scenario> cache;
        auto [entry, inserted] = cache.try_emplace (numPartitions);
        Scenario& s = entry->second;
        if (! inserted)
            return s;

        // Long filters need a long run before their last partition shows; fewer directions keep
        // that affordable. Odd counts leave one direction over after the engine pairs them up.
        const bool longFilters = numPartitions > 3;
        const std::vector<int> directions = longFilters ? std::vector<int> { 0, 61 } : std::vector<int> { 0, 30, 45, 61, 73 };
        s.length = longFilters ? 7 * maxBlockSize : maxBlockSize + 3000;
        s.responses = numPartitions == 1 ? builtinResponses()
                                         : randomResponses (directions, numPartitions, 99u, longFilters ? 64 : 0);

        std::map<int, Signal> signals;
        for (int d : directions)
            signals[d] = noise (s.length, (unsigned) d + 1u, 0, s.length - 4 * L);
        s.feeds = feedsOn (signals);
        s.expected = directConvolution (s.feeds, s.responses, s.length);
        return s;
    }
};

TEST_P (DirectConvolutionMatch, EqualsTimeDomainConvolutionOfEveryFedDirection)
{
    const ConvolutionCase c = GetParam();
    const Scenario& s = scenario (c.numPartitions);

    BinauralConvolver engine;
    if (c.numPartitions > 1)
        install (engine, s.responses, c.numPartitions);

    Driver driver (engine, s.feeds, s.length);
    driver.runToEnd (c.blockSize);
    expectOutputMatches (driver, s.expected);
}

std::vector<ConvolutionCase> convolutionCases()
{
    std::vector<ConvolutionCase> cases;
    for (int partitions : { 1, 3 })
        for (int blockSize : blockSizes)
            cases.push_back ({ blockSize, partitions });
    // Long sets: a head of short partitions followed by long ones.
    for (int partitions : { 40, partition::maxCount })
        for (int blockSize : { 1, 511, 513, maxBlockSize })
            cases.push_back ({ blockSize, partitions });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (FilterSetsAndBlockSizes,
                          DirectConvolutionMatch,
                          ::testing::ValuesIn (convolutionCases()),
                          [] (const ::testing::TestParamInfo<ConvolutionCase>& test)
                          {
                              return "Block" + std::to_string (test.param.blockSize) + "Partitions"
                                   + std::to_string (test.param.numPartitions);
                          });

//==============================================================================
TEST (BinauralConvolver, FftwAndKissFftRenderTheSameWithinRounding)
{
    if (! Fft::isAvailable (Fft::Library::fftw))
        GTEST_SKIP() << "built without FFTW";

    const std::vector<int> directions { 0, 30, 45, 61, 73 };
    const int length = 3 * maxBlockSize;
    std::map<int, Signal> signals;
    for (int d : directions)
        signals[d] = noise (length, (unsigned) d + 5u, 0, length - 4 * L);
    const Feeds feeds = feedsOn (signals);

    // A short set, and a long one whose long partitions start within the run.
    for (int numPartitions : { 3, 40 })
    {
        SCOPED_TRACE ("partitions " + std::to_string (numPartitions));
        const Responses responses = randomResponses (directions, numPartitions, 17u);
        std::array<Signal, ear::count> outputs[2];
        for (auto library : { Fft::Library::fftw, Fft::Library::kissfft })
        {
            BinauralConvolver engine (library);
            install (engine, responses, numPartitions, library);
            Driver driver (engine, feeds, length);
            driver.runToEnd (511);
            for (int e = 0; e < ear::count; ++e)
                outputs[(int) library][(size_t) e] = driver.output (e);
        }

        for (int e = 0; e < ear::count; ++e)
        {
            float peak = 0.0f;
            for (float v : outputs[0][(size_t) e])
                peak = std::max (peak, std::abs (v));
            ASSERT_GT (peak, 1.0f);
            for (int t = 0; t < length; ++t)
                ASSERT_NEAR (outputs[0][(size_t) e][(size_t) t], outputs[1][(size_t) e][(size_t) t], 1.0e-5f * peak)
                    << "ear " << e << ", sample " << t;
        }
    }
}

//==============================================================================
TEST (BinauralConvolver, StepRunsOnlyOnceAWholePartitionHasArrived)
{
    // Dense responses, so that the first taps cannot be silent.
    const int length = 3 * 300;
    const Signal table = randomTable (8u);
    const Responses responses = builtinResponses (table.data());
    BinauralConvolver engine;
    publishTable (engine, table.data());
    takeOverOnSilence (engine);

    const Feeds feeds = feedsOn ({ { 30, impulse (length, 0) } });
    Driver driver (engine, feeds, length);

    driver.run (300);
    EXPECT_EQ (Access::inputFill (engine), 300);
    driver.run (300);
    EXPECT_EQ (Access::inputFill (engine), 88);

    // The step completed by the second call already delivers the first 88 taps.
    const Signal& row = responses[ear::left][30];
    for (int k = 0; k < 88; ++k)
        EXPECT_NEAR (driver.output (ear::left)[(size_t) (L + k)], row[(size_t) k], 1.0e-5f) << k;

    driver.runToEnd (300);
    expectOutputMatches (driver, directConvolution (feeds, responses, length));
}

TEST (BinauralConvolver, NoActiveDirectionGivesSilenceAndStillConsumesInput)
{
    const int length = 4 * L;
    BinauralConvolver engine;

    // The first 300 samples carry signal on every bus but no direction is marked: the engine
    // must neither hear them nor fall behind.
    Feeds played ((size_t) numDirections);
    for (int d = 0; d < numDirections; ++d)
        played[(size_t) d] = noise (length, 500u + (unsigned) d, 0, 300);
    played[30][300] = 1.0f;

    Driver driver (engine, played, length);
    driver.run (300, false);
    EXPECT_EQ (Access::inputFill (engine), 300);
    for (int e = 0; e < ear::count; ++e)
        for (int n = 0; n < 300; ++n)
            EXPECT_EQ (driver.output (e)[(size_t) n], 0.0f);

    driver.runToEnd (300);
    expectOutputMatches (driver, directConvolution (masked (played, 300, length), builtinResponses(), length));
}

TEST (BinauralConvolver, CutsBlocksLongerThanTheMaximum)
{
    constexpr int maxBlock = maxBlockSize;
    constexpr int requested = maxBlock + 500;
    BinauralConvolver engine;

    constexpr int impulseAt = maxBlock - 800;
    const Signal feed = impulse (requested, impulseAt);
    std::array<const float*, numDirections> buses;
    buses.fill (feed.data());
    Signal left ((size_t) requested, 9.0f);
    Signal right ((size_t) requested, 9.0f);
    float* outputs[] = { left.data(), right.data() };

    engine.markDirectionActive (30);
    engine.process (buses.data(), outputs, requested);

    const Signal row = builtinResponses()[ear::left][30];
    for (int n = 0; n < maxBlock; ++n)
    {
        const int k = n - (impulseAt + L);
        EXPECT_NEAR (left[(size_t) n], k >= 0 ? row[(size_t) k] : 0.0f, 1.0e-5f) << n;
    }
    for (int n = maxBlock; n < requested; ++n)
        EXPECT_EQ (left[(size_t) n], 9.0f) << n;
}

//==============================================================================
struct SwitchOffCase
{
    int blockSize;
    int numPartitions;
};

std::ostream& operator<< (std::ostream& out, const SwitchOffCase& c)
{
    return out << "block " << c.blockSize << ", partitions " << c.numPartitions;
}

class DirectionSwitchOff : public ::testing::TestWithParam<SwitchOffCase>
{
};

TEST_P (DirectionSwitchOff, StopsAfterItsTailAndRestartsClean)
{
    const SwitchOffCase c = GetParam();
    const int length = 12000;
    const int firstEnd = 2000;
    const int restart = 8600; // 13 partitions after the first feed's last: its delay-line slot is not the first written again
    const int direction = 30;

    BinauralConvolver engine;
    Responses responses = builtinResponses();
    if (c.numPartitions > 1)
    {
        responses = randomResponses ({ direction }, c.numPartitions, 7u);
        install (engine, responses, c.numPartitions);
    }

    Signal feed = noise (length, 3u, 0, firstEnd);
    const Signal second = noise (length, 4u, restart, restart + 1500);
    std::transform (feed.begin(), feed.end(), second.begin(), feed.begin(), std::plus<float>());
    const Feeds feeds = feedsOn ({ { direction, feed } });

    // A block that marks the direction sets the countdown to what its input still needs: the
    // rest of the partition it ends in and one step per further partition. Later blocks count it
    // down by their length, and the direction runs in a block only while something is left.
    Driver driver (engine, feeds, length);
    bool active = false;
    int countdown = 0;
    bool switchedOff = false;
    while (driver.getPosition() < length)
    {
        const int start = driver.getPosition();
        const int n = std::min (c.blockSize, length - start);
        const bool marked = std::any_of (feed.begin() + start, feed.begin() + start + n, [] (float x) { return x != 0.0f; });
        active = marked || (active && countdown > 0);

        driver.run (n);
        const int end = start + n;
        if (marked)
            countdown = (end % L == 0 ? 0 : L - end % L) + (c.numPartitions - 1) * L;
        else
            countdown -= n;

        ASSERT_EQ (engine.isDirectionActive (direction), active) << "block at " << start;
        switchedOff = switchedOff || (start > firstEnd && start < restart && ! active);
    }

    EXPECT_TRUE (switchedOff);
    expectOutputMatches (driver, directConvolution (feeds, responses, length));
}

INSTANTIATE_TEST_SUITE_P (BlocksAndPartitions,
                          DirectionSwitchOff,
                          ::testing::Values (SwitchOffCase { 100, 1 },
                                             SwitchOffCase { 256, 1 },
                                             SwitchOffCase { 1000, 1 },
                                             SwitchOffCase { 100, 3 },
                                             SwitchOffCase { 300, 3 },
                                             SwitchOffCase { 512, 4 },
                                             SwitchOffCase { 1000, 3 },
                                             SwitchOffCase { 1536, 2 }));

// A set with more partitions taken over while a silent direction counts down must flush
// through all of its partitions before the direction is switched off.
TEST (BinauralConvolver, TakeoverDuringATailStillRestartsClean)
{
    constexpr int length = 9000, block = 500, direction = 30, restart = 6000;
    constexpr int newPartitions = 4;
    BinauralConvolver engine;

    Signal feed = noise (length, 11u, 0, 1000);
    const Signal second = noise (length, 12u, restart, restart + 1000);
    std::transform (feed.begin(), feed.end(), second.begin(), feed.begin(), std::plus<float>());
    Driver driver (engine, feedsOn ({ { direction, feed } }), length);

    const Responses responses = randomResponses ({ direction }, newPartitions, 13u);
    driver.run (block);
    driver.run (block);
    // Taken over at the step inside the next block, whose input still holds the feed's end.
    engine.getFilterSets().publish (makeFilterSet (responses, newPartitions));
    driver.runToEnd (block);

    const Expected expected = directConvolution (feedsOn ({ { direction, second } }), responses, length);
    for (int e = 0; e < ear::count; ++e)
        for (int t = restart; t < length; ++t)
            ASSERT_NEAR (driver.output (e)[(size_t) t], expected[(size_t) e][(size_t) t], 1.0e-4) << "ear " << e << " sample " << t;
}

//==============================================================================
struct TakeoverCase
{
    int blockSize;
    int oldPartitions; // 1 = the built-in filters the engine starts with
    int newPartitions;
    int runAfterPublish = 3000;
};

std::ostream& operator<< (std::ostream& out, const TakeoverCase& c)
{
    return out << "block " << c.blockSize << ", partitions " << c.oldPartitions << " -> " << c.newPartitions;
}

class FilterTakeover : public ::testing::TestWithParam<TakeoverCase>
{
};

// The products of input sample s and tap k are computed in step s / 512 + k / 512. Steps before
// the takeover step K use the old filters only; step K fades its old output out over the 512
// samples it writes first and drops its old tail; the new filters start from block K alone,
// their share of step K fading in, everything after at full level. A long set's long partitions
// deliver whole stretches rather than steps: their output fades out over the 512 samples of
// step K as a whole and stops after it.
TEST_P (FilterTakeover, CrossFadesOverExactlyOneStep)
{
    const TakeoverCase c = GetParam();
    const int publishAt = 7 * c.blockSize;
    const int length = publishAt + c.runAfterPublish;
    const int takeoverStep = publishAt / L;
    const int blockStart = takeoverStep * L;
    const int fadeStart = blockStart + L; // output sample of the fade's first sample

    const std::vector<int> directions { 30, 73 };
    // Long responses are sparse, which keeps the reference affordable.
    const auto sparseTaps = [] (int numPartitions) { return numPartitions > 4 ? 64 : 0; };
    const Responses oldResponses = c.oldPartitions == 1 ? builtinResponses()
                                                        : randomResponses (directions, c.oldPartitions, 10u, sparseTaps (c.oldPartitions));
    const Responses newResponses = randomResponses (directions, c.newPartitions, 11u, sparseTaps (c.newPartitions));
    const Feeds feeds = feedsOn ({ { 30, noise (length, 21u, 0, length) }, { 73, noise (length, 22u, 0, length) } });

    BinauralConvolver engine;
    if (c.oldPartitions > 1)
        install (engine, oldResponses, c.oldPartitions);

    Driver driver (engine, feeds, length);
    while (driver.getPosition() < length)
    {
        const int start = driver.getPosition();
        if (start == publishAt)
        {
            engine.getFilterSets().publish (makeFilterSet (newResponses, c.newPartitions));
            EXPECT_TRUE (engine.getFilterSets().isTakeoverPending());
        }
        driver.run (c.blockSize);

        const bool takenOver = driver.getPosition() >= fadeStart;
        EXPECT_EQ (engine.getActivePartitionCount(), takenOver ? c.newPartitions : c.oldPartitions) << "after block at " << start;
        EXPECT_EQ (engine.getFilterSets().isTakeoverPending(), start >= publishAt && ! takenOver);
    }

    const auto fadeIn = [&] (int t) { return (double) (t - fadeStart) / L; };
    const PartitionLayout oldLayout = PartitionLayout::forCount (c.oldPartitions);
    const int firstOldLongTap = oldLayout.longCount > 0 ? oldLayout.firstLongTap() : c.oldPartitions * L;
    const auto oldShare = [&] (int s, int k, int t)
    {
        if (k >= firstOldLongTap)
            return t < fadeStart ? 1.0 : t < fadeStart + L ? 1.0 - fadeIn (t) : 0.0;

        const int step = s / L + k / L;
        if (step < takeoverStep)
            return 1.0;
        return step > takeoverStep || t >= fadeStart + L ? 0.0 : 1.0 - fadeIn (t);
    };
    const auto newShare = [&] (int s, int k, int t)
    {
        return s / L + k / L == takeoverStep && t < fadeStart + L ? fadeIn (t) : 1.0;
    };

    Expected expected = directConvolution (feeds, oldResponses, length, oldShare);
    const Expected incoming = directConvolution (masked (feeds, blockStart, length), newResponses, length, newShare);
    for (int e = 0; e < ear::count; ++e)
        for (size_t t = 0; t < (size_t) length; ++t)
            expected[(size_t) e][t] += incoming[(size_t) e][t];

    expectOutputMatches (driver, expected);
}

INSTANTIATE_TEST_SUITE_P (BlocksAndPartitions,
                          FilterTakeover,
                          ::testing::Values (TakeoverCase { 300, 1, 3 },
                                             TakeoverCase { 512, 1, 3 },
                                             TakeoverCase { 1000, 1, 3 },
                                             TakeoverCase { 1000, 4, 2 },
                                             // Long sets, changed while the old one's long tail still plays.
                                             TakeoverCase { 513, 100, 40, 30000 },
                                             TakeoverCase { 4096, 40, 100, 40000 },
                                             TakeoverCase { 8192, 100, 3, 20000 }));

//==============================================================================
class CorrectionBlockSize : public ::testing::TestWithParam<int>
{
};

// The headphone correction runs on the engine's steps whatever the host's block size, and after
// a filter-set takeover has added both sets' shares: the corrected output is the plain one
// convolved with the correction's responses, with no delay added.
TEST_P (CorrectionBlockSize, CorrectedOutputIsThePlainOneConvolvedWithTheResponses)
{
    const int blockSize = GetParam();
    constexpr int length = 24 * L;
    constexpr int publishAt = 9 * L;
    // The first step is silent, so that the correction's fade-in has nothing to fade.
    const Feeds feeds = feedsOn ({ { 30, noise (length, 31u, L, length) }, { 73, noise (length, 32u, L, length) } });
    // Longer than the correction's uniform head, so that its first stage runs too.
    const Signal responses[] = { noise (5000, 33u, 0, 5000), noise (4500, 34u, 0, 4500) };
    const Responses newFilters = randomResponses ({ 30, 73 }, 3, 35u);

    BinauralConvolver plain, corrected;
    corrected.getHeadphoneEq().publish (HeadphoneCorrection::impulse (responses[0], responses[1]));
    Driver plainDriver (plain, feeds, length), correctedDriver (corrected, feeds, length);
    bool published = false;
    while (plainDriver.getPosition() < length)
    {
        if (! published && plainDriver.getPosition() >= publishAt)
        {
            plain.getFilterSets().publish (makeFilterSet (newFilters, 3));
            corrected.getFilterSets().publish (makeFilterSet (newFilters, 3));
            published = true;
        }
        plainDriver.run (blockSize);
        correctedDriver.run (blockSize);
    }
    ASSERT_EQ (corrected.getActivePartitionCount(), 3);

    for (int e = 0; e < ear::count; ++e)
    {
        const Signal& x = plainDriver.output (e);
        const Signal& h = responses[e];
        std::vector<double> expected ((size_t) length, 0.0);
        for (size_t n = 0; n < (size_t) length; ++n)
            for (size_t k = 0; k < h.size() && n + k < (size_t) length; ++k)
                expected[n + k] += (double) x[n] * (double) h[k];

        double worst = 0.0, peak = 0.0;
        for (size_t n = 0; n < (size_t) length; ++n)
        {
            worst = std::max (worst, std::abs ((double) correctedDriver.output (e)[n] - expected[n]));
            peak = std::max (peak, std::abs (expected[n]));
        }
        EXPECT_LT (worst, 1.0e-5 * peak) << "ear " << e;
    }
}

INSTANTIATE_TEST_SUITE_P (HostBlockSizes, CorrectionBlockSize, ::testing::Values (1, 100, 512, 4096, maxBlockSize));

//==============================================================================
TEST (FilterBankUpdater, OfTwoUpdatesWithoutAudioBetweenTheSecondIsInForce)
{
    const int length = 4 * L;
    const Feeds feeds = feedsOn ({ { 30, impulse (length, 0) }, { 0, impulse (length, 100) } });
    constexpr int rate = 44100;
    const auto noTable = static_cast<BuiltinVariant> (-1);

    auto expectResponses = [&] (BinauralConvolver& engine, const Responses& responses)
    {
        takeOverOnSilence (engine);
        Driver driver (engine, feeds, length);
        driver.runToEnd (256);
        expectOutputMatches (driver, directConvolution (feeds, responses, length));
    };

    BinauralConvolver engine;
    FilterBankUpdater updater (engine.getFilterSets());
    updater.update ({ HrirSource::builtin, BuiltinVariant::mirrorExact, rate });
    updater.update ({ HrirSource::builtin, BuiltinVariant::measured, rate });
    EXPECT_TRUE (engine.getFilterSets().isTakeoverPending());
    expectResponses (engine, builtinResponses (builtin::tableFor (rate, BuiltinVariant::measured)));

    // A variant that names no table rebuilds from the working table, which still holds the last one.
    updater.update ({ HrirSource::builtin, noTable, 96000 });
    expectResponses (engine, builtinResponses (builtin::tableFor (rate, BuiltinVariant::measured)));

    // A waiting multi-partition set is replaced as well.
    engine.getFilterSets().publish (makeFilterSet (randomResponses ({ 30 }, 3, 5u), 3));
    updater.update ({ HrirSource::builtin, BuiltinVariant::mirrorExact, rate });
    expectResponses (engine, builtinResponses (builtin::tableFor (rate, BuiltinVariant::mirrorExact)));
    EXPECT_EQ (engine.getActivePartitionCount(), 1);
}

//==============================================================================
// Five measurements of 400 samples at 48 kHz, each with a background of low noise, a peak of 1
// on its louder ear and 0.5 on the other. Their onsets (louder-ear peaks, after the delays) run
// from 5 to 300, so the build moves every direction's onset to tap 300 and needs two partitions.
struct MeasuredFixture
{
    static constexpr int irLength = 400;
    static constexpr int sampleRate = 48000;
    static constexpr int latestOnset = 300;

    struct Entry
    {
        float azimuth, elevation;
        int louderEar, peak;
        std::array<int, ear::count> delays;
    };

    // Grid direction 25 (azimuth 0) takes the one at azimuth 20: azimuth does not wrap, so the
    // one at 359 lies 359 away. The right ear of the one at 90 arrives 12 samples late; the left
    // ear of the bottom one so late that only its first 10 samples stay within the length.
    static constexpr std::array<Entry, 5> entries { {
        { 359.0f, 0.0f, ear::left, 30, { 0, 0 } },
        { 20.0f, 0.0f, ear::right, 5, { 0, 0 } },
        { 90.0f, 0.0f, ear::left, 300, { 0, 12 } },
        { 0.0f, -90.0f, ear::right, 120, { 390, 0 } },
        { 180.0f, 45.0f, ear::left, 60, { 0, 0 } },
    } };

    static std::vector<Measurement> measurements()
    {
        std::vector<Measurement> result;
        for (size_t m = 0; m < entries.size(); ++m)
        {
            const Entry& entry = entries[m];
            Measurement measurement;
            measurement.azimuth = entry.azimuth;
            measurement.elevation = entry.elevation;
            measurement.delays = entry.delays;
            for (int e = 0; e < ear::count; ++e)
            {
                Signal& response = measurement.responses[(size_t) e];
                response = noise (irLength, 70u + (unsigned) (2 * m) + (unsigned) e, 0, irLength);
                std::transform (response.begin(), response.end(), response.begin(), [] (float x) { return 0.05f * x; });
                response[(size_t) (entry.peak + 3 * (e != entry.louderEar))] = e == entry.louderEar ? 1.0f : 0.5f;
            }
            result.push_back (measurement);
        }
        return result;
    }

    static HrirSet set() { return test::makeSet (sampleRate, irLength, measurements()); }

    // What the build makes of measurement m for one ear: the response from its delay on, cut at
    // the length, then moved so that the onset lands on latestOnset.
    static Signal aligned (int m, int e)
    {
        const Entry& entry = entries[(size_t) m];
        const Signal response = measurements()[(size_t) m].responses[(size_t) e];
        const int shift = latestOnset - entry.peak - entry.delays[(size_t) entry.louderEar];
        const int delay = entry.delays[(size_t) e];

        Signal row ((size_t) (shift + irLength), 0.0f);
        for (int i = 0; delay + i < irLength; ++i)
            row[(size_t) (shift + delay + i)] = response[(size_t) i];
        return row;
    }
};

TEST (BinauralConvolver, RendersEachGridDirectionWithItsAlignedNearestMeasurement)
{
    // Grid direction and the measurement nearest to it.
    const std::map<int, int> nearest { { 25, 1 }, { 31, 2 }, { 0, 3 }, { 48, 0 } };
    const int length = 8 * L;

    BinauralConvolver engine;
    FilterBankUpdater updater (engine.getFilterSets());
    updater.setMeasuredSet (MeasuredFixture::set());
    updater.update ({ HrirSource::sofa, BuiltinVariant::measured, MeasuredFixture::sampleRate });
    takeOverOnSilence (engine);
    EXPECT_EQ (engine.getActivePartitionCount(), 2);

    Responses responses;
    std::map<int, Signal> signals;
    int at = 0;
    for (const auto& [direction, m] : nearest)
    {
        for (int e = 0; e < ear::count; ++e)
            responses[(size_t) e][(size_t) direction] = MeasuredFixture::aligned (m, e);
        signals[direction] = impulse (length, at);
        at += 300;
    }

    const Feeds feeds = feedsOn (signals);
    Driver driver (engine, feeds, length);
    driver.runToEnd (500);
    expectOutputMatches (driver, directConvolution (feeds, responses, length));
}

TEST (FilterBankUpdater, SofaSourceWithoutAMeasuredSetBuildsFromTheBuiltinTable)
{
    const int length = 4 * L;
    const Feeds feeds = feedsOn ({ { 30, impulse (length, 0) }, { 73, impulse (length, 10) } });
    constexpr int rate = 48000;

    BinauralConvolver engine;
    FilterBankUpdater updater (engine.getFilterSets());
    updater.setMeasuredSet (MeasuredFixture::set());
    EXPECT_TRUE (updater.getMeasuredSet().isLoaded());
    updater.clearMeasuredSet();
    EXPECT_FALSE (updater.getMeasuredSet().isLoaded());

    updater.update ({ HrirSource::sofa, BuiltinVariant::mirrorExact, rate });
    takeOverOnSilence (engine);
    EXPECT_EQ (engine.getActivePartitionCount(), 1);
    Driver driver (engine, feeds, length);
    driver.runToEnd (256);
    expectOutputMatches (driver, directConvolution (feeds, builtinResponses (builtin::tableFor (rate, BuiltinVariant::mirrorExact)), length));
}

// After a takeover the retired set waits in the hand-over until the builder side frees it.
TEST (BinauralConvolver, RetiredLongFiltersAreReleasedOnRequest)
{
    const size_t builtinBytes = FilterSet (1).getSizeInBytes();
    BinauralConvolver engine;
    FilterBankUpdater updater (engine.getFilterSets());
    updater.setMeasuredSet (MeasuredFixture::set());

    updater.update ({ HrirSource::sofa, BuiltinVariant::mirrorExact, MeasuredFixture::sampleRate });
    takeOverOnSilence (engine);
    const size_t customBytes = engine.getActiveFilterSet().getSizeInBytes();
    EXPECT_GT (customBytes, builtinBytes);

    updater.update ({ HrirSource::builtin, BuiltinVariant::mirrorExact, MeasuredFixture::sampleRate });
    takeOverOnSilence (engine);
    EXPECT_EQ (engine.getFilterSets().getHeldBytes(), builtinBytes + customBytes);

    engine.getFilterSets().releaseRetired();
    EXPECT_EQ (engine.getFilterSets().getHeldBytes(), builtinBytes);
    EXPECT_EQ (engine.getActivePartitionCount(), 1);

    // Nothing was taken from under the audio thread.
    const int length = 4 * L;
    const Feeds feeds = feedsOn ({ { 30, impulse (length, 0) } });
    Driver driver (engine, feeds, length);
    driver.runToEnd (512);
    expectOutputMatches (driver, directConvolution (feeds, builtinResponses (builtin::tableFor (MeasuredFixture::sampleRate, BuiltinVariant::mirrorExact)), length));
}

// A set published while an earlier one still waits replaces it, and the one it replaces is freed
// at once: a long measured set would otherwise stay held while the short one plays.
TEST (BinauralConvolver, ASetReplacedBeforeTheTakeoverIsFreed)
{
    const size_t builtinBytes = FilterSet (1).getSizeInBytes();
    BinauralConvolver engine;
    FilterBankUpdater updater (engine.getFilterSets());
    updater.setMeasuredSet (MeasuredFixture::set());
    const size_t startingBytes = engine.getFilterSets().getHeldBytes();

    updater.update ({ HrirSource::sofa, BuiltinVariant::mirrorExact, MeasuredFixture::sampleRate });
    ASSERT_GT (engine.getFilterSets().getHeldBytes(), startingBytes + builtinBytes);
    updater.update ({ HrirSource::builtin, BuiltinVariant::mirrorExact, MeasuredFixture::sampleRate });
    EXPECT_EQ (engine.getFilterSets().getHeldBytes(), startingBytes + builtinBytes);

    takeOverOnSilence (engine);
    EXPECT_EQ (engine.getActivePartitionCount(), 1);
}

TEST (BinauralConvolver, BuildsOnAnotherThreadWhileAudioRuns)
{
    constexpr int blockSize = 256;
    constexpr int numBuilds = 40;
    const Signal tableA = randomTable (31u);
    const Signal tableB = randomTable (32u);
    const Responses threePartitions = randomResponses ({ 1, 30, 73 }, 3, 33u);
    const HrirSet measured = MeasuredFixture::set();

    BinauralConvolver engine;
    FilterBankUpdater updater (engine.getFilterSets()); // the building thread's
    std::atomic<bool> building { true };

    // Each changes the filters; the second is the partition count it leaves in force.
    const std::vector<std::pair<std::function<void()>, int>> actions {
        { [&] { publishTable (engine, tableA.data()); }, 1 },
        { [&] { updater.setMeasuredSet (measured); updater.update ({ HrirSource::sofa, BuiltinVariant::measured, 48000 }); }, 2 },
        { [&] { engine.getFilterSets().publish (makeFilterSet (threePartitions, 3)); }, 3 },
        { [&] { updater.clearMeasuredSet(); updater.update ({ HrirSource::sofa, BuiltinVariant::measured, 48000 }); }, 1 },
        { [&] { publishTable (engine, tableB.data()); }, 1 },
    };

    std::thread builder ([&]
    {
        for (int i = 0; i < numBuilds; ++i)
        {
            actions[(size_t) i % actions.size()].first();
            std::this_thread::yield();
        }
        building.store (false, std::memory_order_release);
    });

    const Signal input = noise (blockSize, 41u, 0, blockSize);
    std::array<const float*, numDirections> buses;
    buses.fill (input.data());
    Signal left ((size_t) blockSize);
    Signal right ((size_t) blockSize);
    float* outputs[] = { left.data(), right.data() };

    // Far above anything the sets in play can produce from feeds and taps within [-1, 1].
    const float bound = 3.0f * partition::maxCount * L;
    bool allFinite = true;
    auto runBlock = [&]
    {
        for (int d : { 1, 30, 73 })
            engine.markDirectionActive (d);
        engine.process (buses.data(), outputs, blockSize);
        for (int n = 0; n < blockSize; ++n)
            allFinite = allFinite && std::isfinite (left[(size_t) n]) && std::isfinite (right[(size_t) n])
                     && std::abs (left[(size_t) n]) < bound && std::abs (right[(size_t) n]) < bound;
    };

    for (int blocks = 0; building.load (std::memory_order_acquire) || blocks < 64; ++blocks)
        runBlock();
    builder.join();

    // Two more blocks complete a step, which takes over whatever the last build published.
    runBlock();
    runBlock();

    EXPECT_TRUE (allFinite);
    EXPECT_FALSE (engine.getFilterSets().isTakeoverPending());
    EXPECT_EQ (engine.getActivePartitionCount(), actions[(size_t) (numBuilds - 1) % actions.size()].second);
}
} // namespace
} // namespace orvalune
