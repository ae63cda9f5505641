/*
 * Tests FilterBankBuilder across both of its paths. The built-in path turns each working-table row
 * into one spectrum. The custom path fetches the nearest measurement, with its tie-breaking,
 * delays and fade, and aligns onsets, changes rate, scales level and cuts long responses. Unusable
 * sets are checked to give silent filters. Expected filters are written out in the time domain and
 * compared with the builder's spectra, which a separate kissfft-based Transforms turns back into
 * taps partition by partition. Responses are built so that every placed sample can be recognised:
 * runs of ones, index-marked samples, or a single loud peak over quiet noise.
 */
#include "dsp/FilterBankBuilder.h"
#include "dsp/Resampler.h"
#include "hrir/BuiltinHrirTables.h"
#include "support/MeasuredSets.h"

#include <gtest/gtest.h>
#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace orvalune
{
namespace
{
using test::Measurement;
using test::makeSet;
using test::measurementAtGridDirection;

// Each partition of L taps is transformed with 2L points, which sizes the plans in Transforms.
constexpr int L = partition::length;
constexpr int maxTaps = partition::maxTaps;
constexpr int numDirections = grid::numDirections;
constexpr int front = 25; // azimuth 0, elevation 0
constexpr int back = 37;  // azimuth 180, elevation 0

using Signal = std::vector<float>;

// Uniform noise within ±amplitude, reproducible from the seed.
Signal noise (int length, unsigned seed, float amplitude)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    Signal signal ((size_t) length);
    for (float& x : signal)
        x = uniform (random);
    return signal;
}

// Holds an FFT plan for the reference transforms, independent of the builder's.
class Transforms
{
public:
    Transforms() = default;
    // Frees the three plans that the member initialisers allocated.
    ~Transforms()
    {
        kiss_fftr_free (forward);
        kiss_fftr_free (inverse);
        kiss_fftr_free (longInverse);
    }
    // Copying is deleted because two copies would free the same plans twice.
    Transforms (const Transforms&) = delete;
    Transforms& operator= (const Transforms&) = delete;

    // The 513 bins of a 512-tap row padded with 512 zeros.
    std::vector<kiss_fft_cpx> spectrumOf (const float* row)
    {
        // The row fills the first half of a 2L frame and the second half stays zero.
        std::vector<float> frame ((size_t) 2 * L, 0.0f);
        std::copy (row, row + L, frame.begin());
        std::vector<kiss_fft_cpx> bins ((size_t) partition::numBins);
        kiss_fftr (forward, frame.data(), bins.data());
        return bins;
    }

    // The taps of every partition of (ear, direction) back in the time domain, the head's
    // and then a long set's long ones.
    Signal tapsOf (const FilterSet& set, int e, int d)
    {
        Signal taps;
        // Head partitions come first, each giving L taps, then the long stage's partitions. Tap i
        // of the result is therefore tap i of the whole filter.
        for (int p = 0; p < set.getHeadCount(); ++p)
            appendTaps (taps, inverse, set.filter (e, d, p), L);
        if (const LongPartitionStage* stage = set.getLongStage())
            for (int q = 0; q < stage->getNumPartitions(); ++q)
                appendTaps (taps, longInverse, stage->filter (e, d, q), partition::longLength);
        return taps;
    }

private:
    static void appendTaps (Signal& taps, kiss_fftr_cfg plan, SplitSpectrum spectrum, int length)
    {
        // length + 1 split bins are packed into kissfft's complex layout for a real inverse of
        // 2·length points.
        std::vector<kiss_fft_cpx> bins ((size_t) length + 1);
        std::vector<float> frame ((size_t) 2 * length);
        for (int k = 0; k <= length; ++k)
            bins[(size_t) k] = { spectrum.re[k], spectrum.im[k] };
        kiss_fftri (plan, bins.data(), frame.data());
        // kissfft's inverse is unnormalised, so each tap is divided by the 2·length points. Only
        // the first length samples, one partition's taps, are appended.
        for (int i = 0; i < length; ++i)
            taps.push_back (frame[(size_t) i] / (float) (2 * length));
    }

    kiss_fftr_cfg forward = kiss_fftr_alloc (2 * L, 0, nullptr, nullptr);
    kiss_fftr_cfg inverse = kiss_fftr_alloc (2 * L, 1, nullptr, nullptr);
    kiss_fftr_cfg longInverse = kiss_fftr_alloc (partition::longFftSize, 1, nullptr, nullptr);
};

void expectTaps (const Signal& actual, const Signal& expected, const std::string& what)
{
    // Stops on a size mismatch before any indexing.
    ASSERT_EQ (actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR (actual[i], expected[i], 1.0e-5f) << what << ", tap " << i;
}

bool allSpectraZero (const FilterSet& set)
{
    // Only head partitions are inspected, and the scan returns at the first nonzero bin.
    for (int e = 0; e < ear::count; ++e)
        for (int d = 0; d < numDirections; ++d)
            for (int p = 0; p < set.getHeadCount(); ++p)
            {
                const SplitSpectrum s = set.filter (e, d, p);
                for (int k = 0; k < partition::numBins; ++k)
                    if (s.re[k] != 0.0f || s.im[k] != 0.0f)
                        return false;
            }
    return true;
}

// A response of ones, so that every sample that arrives shows.
Measurement onesAt (float azimuth, float elevation, int irLength, int delayLeft, int delayRight)
{
    Measurement m;
    m.azimuth = azimuth;
    m.elevation = elevation;
    m.delays = { delayLeft, delayRight };
    // Both ears hold irLength ones; each ear's delay is set separately.
    m.responses = { Signal ((size_t) irLength, 1.0f), Signal ((size_t) irLength, 1.0f) };
    return m;
}

//==============================================================================
TEST (FilterBankBuilder, StartsFromTheDefaultTable)
{
    const FilterBankBuilder builder;
    // Compares the raw bytes of all builtin::tableSize floats.
    EXPECT_EQ (std::memcmp (builder.getWorkingTable(), builtin::defaultTable(), sizeof (float) * builtin::tableSize), 0);
}

TEST (FilterBankBuilder, BuiltinBuildIsTheSpectrumOfEveryWorkingTableRow)
{
    // A random table replaces the default, so every row's spectrum is distinct.
    const Signal table = noise (builtin::tableSize, 1u, 1.0f);
    FilterBankBuilder builder;
    builder.setWorkingTable (table.data());
    const auto set = builder.buildBuiltin();

    // The built-in path yields one partition, so filter (e, d, 0) is the whole filter.
    ASSERT_EQ (set->getNumPartitions(), 1);
    Transforms transforms;
    for (int e = 0; e < ear::count; ++e)
        for (int d = 0; d < numDirections; ++d)
        {
            const auto expected = transforms.spectrumOf (table.data() + builtin::rowOffset (e, d));
            const SplitSpectrum actual = set->filter (e, d, 0);
            for (int k = 0; k < partition::numBins; ++k)
            {
                ASSERT_NEAR (actual.re[k], expected[(size_t) k].r, 1.0e-4f) << "ear " << e << " direction " << d << " bin " << k;
                ASSERT_NEAR (actual.im[k], expected[(size_t) k].i, 1.0e-4f) << "ear " << e << " direction " << d << " bin " << k;
            }
        }
}

//==============================================================================
struct Position
{
    float azimuth, elevation, distance;
};

struct NearestCase
{
    const char* name;
    std::vector<Position> measurements;
    int azimuth, elevation;
    int expected;
};

std::ostream& operator<< (std::ostream& out, const NearestCase& c) { return out << c.name; }

class NearestMeasurement : public ::testing::TestWithParam<NearestCase>
{
};

// Each measurement is marked by its index, so the fetched pair shows which one was taken.
TEST_P (NearestMeasurement, FetchTakesTheLowestCostAndTheLaterOfEqualCosts)
{
    const NearestCase c = GetParam();
    std::vector<Measurement> measurements;
    for (size_t m = 0; m < c.measurements.size(); ++m)
    {
        Measurement measurement;
        measurement.azimuth = c.measurements[m].azimuth;
        measurement.elevation = c.measurements[m].elevation;
        measurement.distance = c.measurements[m].distance;
        // Left holds m + 1 at tap 0 and right −(m + 1) at tap 1. The fetched buffers thus show
        // which measurement was taken and that each ear lands in its own buffer.
        measurement.responses = { Signal { (float) m + 1.0f }, Signal { 0.0f, -((float) m + 1.0f) } };
        measurements.push_back (measurement);
    }
    const HrirSet set = makeSet (48000, 4, measurements);

    EXPECT_EQ (FilterBankBuilder::findNearestMeasurement (set, c.azimuth, c.elevation, 1.0f), c.expected);

    // Buffers are prefilled with 5, so any tap the fetch leaves unwritten would show. The count
    // below needs every tap of left after the first to be zero.
    Signal left ((size_t) maxTaps, 5.0f), right ((size_t) maxTaps, 5.0f);
    FilterBankBuilder::fetchNearestHrir (set, { left.data(), right.data() }, c.azimuth, c.elevation, 1.0f);
    EXPECT_EQ (left[0], (float) c.expected + 1.0f);
    EXPECT_EQ (right[1], -((float) c.expected + 1.0f));
    EXPECT_EQ (std::count (left.begin() + 1, left.end(), 0.0f), maxTaps - 1);
}

// In AzimuthDoesNotWrap, 359 counts as 359 degrees from 0, so 20 wins. In ElevationCounts, 40 lies
// 5 from 45 and 40 from 0. The last two cases differ only in distance. They probe a starting cost
// that a candidate must reach to replace the first choice; equality is enough, and index 0 is kept
// when none reaches it.
INSTANTIATE_TEST_SUITE_P (
    Cases,
    NearestMeasurement,
    ::testing::Values (
        NearestCase { "AzimuthDoesNotWrap", { { 359, 0, 1 }, { 20, 0, 1 } }, 0, 0, 1 },
        NearestCase { "LaterOfEqualPositionsWins", { { 30, 0, 1 }, { 30, 0, 1 }, { 30, 0, 1 } }, 30, 0, 2 },
        NearestCase { "LaterOfEqualCostsWins", { { 0, 20, 1 }, { 20, 0, 1 } }, 0, 0, 1 },
        NearestCase { "ElevationCounts", { { 0, 45, 1 }, { 0, 0, 1 } }, 0, 40, 0 },
        NearestCase { "DistanceCountsInMetres", { { 0, 0, 1.5f }, { 1, 0, 1 } }, 0, 0, 0 },
        NearestCase { "FarDistanceLoses", { { 5, 0, 1 }, { 0, 0, 3 } }, 0, 0, 1 },
        NearestCase { "CostOfExactlyTheStartReplaces", { { 0, 0, 1101 }, { 0, 0, 1001 } }, 0, 0, 1 },
        NearestCase { "AllAboveTheStartTakeTheFirst", { { 0, 0, 2000 }, { 0, 0, 1500 } }, 0, 0, 0 }),
    [] (const ::testing::TestParamInfo<NearestCase>& test) { return std::string (test.param.name); });

//==============================================================================
struct DelayCase
{
    const char* name;
    int irLength;
    int delayLeft, delayRight;
};

std::ostream& operator<< (std::ostream& out, const DelayCase& c) { return out << c.name; }

class FetchDelays : public ::testing::TestWithParam<DelayCase>
{
};

// Ones from the (non-negative) delay on, as far as the buffer reaches; a cut response (longer
// than what is left after the later delay) fades both buffers over their last ten samples.
TEST_P (FetchDelays, PlacesEachEarAtItsDelayAndFadesWhatIsCut)
{
    const DelayCase c = GetParam();
    const HrirSet set = makeSet (48000, c.irLength, { onesAt (0, 0, c.irLength, c.delayLeft, c.delayRight) });
    Signal left ((size_t) maxTaps, 5.0f), right ((size_t) maxTaps, 5.0f);
    FilterBankBuilder::fetchNearestHrir (set, { left.data(), right.data() }, 0, 0, 1.0f);

    // Negative delays count as zero, and the later of the two decides the room left after it.
    const int laterDelay = std::max (std::max (c.delayLeft, c.delayRight), 0);
    // Delay 51100 with 100 samples fits the 51200 taps exactly: 100 > 100 is false, so nothing
    // fades. Delay 51150 leaves 50, so it is cut and both ears fade, even the one whose ones ended
    // long before.
    const bool cut = c.irLength > maxTaps - laterDelay;
    const int delays[] = { std::max (c.delayLeft, 0), std::max (c.delayRight, 0) };
    const Signal* fetched[] = { &left, &right };

    for (int e = 0; e < ear::count; ++e)
    {
        Signal expected ((size_t) maxTaps, 0.0f);
        // Ones run from the ear's delay to the buffer's end. A delay of 51200 or more leaves the
        // range empty and that ear silent.
        for (int i = delays[e]; i < std::min (delays[e] + c.irLength, maxTaps); ++i)
            expected[(size_t) i] = 1.0f;
        if (cut)
            for (int k = 0; k < FilterBankBuilder::fadeLength; ++k)
                expected[(size_t) (maxTaps - 1 - k)] *= (float) k / 10.0f;

        for (int i = 0; i < maxTaps; ++i)
            ASSERT_EQ ((*fetched[e])[(size_t) i], expected[(size_t) i]) << "ear " << e << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases,
                          FetchDelays,
                          ::testing::Values (DelayCase { "DelaysPlaceEachEar", 100, 0, 7 },
                                             DelayCase { "ExactFitIsNotFaded", 100, 51100, 0 },
                                             DelayCase { "DelayPlusLengthBeyondTheEndFades", 100, 51150, 0 },
                                             DelayCase { "DelayAtTheEndSilencesThatEar", 100, 0, 51200 },
                                             DelayCase { "DelayFarBeyondTheEnd", 100, 70000, 0 },
                                             DelayCase { "LongResponseFades", 60000, 0, 0 },
                                             DelayCase { "NegativeDelayCountsAsZero", 100, -5, 3 }),
                          [] (const ::testing::TestParamInfo<DelayCase>& test) { return std::string (test.param.name); });

//==============================================================================
struct UnusableCase
{
    const char* name;
    HrirSet set;
};

std::ostream& operator<< (std::ostream& out, const UnusableCase& c) { return out << c.name; }

class UnusableSet : public ::testing::TestWithParam<UnusableCase>
{
};

TEST_P (UnusableSet, GivesSilenceWithoutReadingTheSet)
{
    const UnusableCase& c = GetParam();

    Signal left ((size_t) maxTaps, 5.0f), right ((size_t) maxTaps, 5.0f);
    FilterBankBuilder::fetchNearestHrir (c.set, { left.data(), right.data() }, 0, 0, 1.0f);
    // Counting zeros over every tap shows that the prefilled 5s were overwritten.
    EXPECT_EQ (std::count (left.begin(), left.end(), 0.0f), maxTaps);
    EXPECT_EQ (std::count (right.begin(), right.end(), 0.0f), maxTaps);

    FilterBankBuilder builder;
    const auto filters = builder.buildCustom (c.set, 48000);
    // Even an unusable set yields one partition, all zero.
    EXPECT_EQ (filters->getNumPartitions(), 1);
    EXPECT_TRUE (allSpectraZero (*filters));
}

// The arrays still hold a measurement of ones, which must not be heard.
HrirSet withCount (int measurementCount, int irLength)
{
    // A valid one-measurement set whose declared count or length is then overwritten, while its
    // arrays keep the data.
    HrirSet set = makeSet (48000, 64, { onesAt (0, 0, 64, 0, 0) });
    set.measurementCount = measurementCount;
    set.irLength = irLength;
    return set;
}

HrirSet withShortResponses()
{
    HrirSet set = makeSet (48000, 64, { onesAt (0, 0, 64, 0, 0), onesAt (0, 0, 64, 0, 0) });
    // Drops one sample, so the stored responses are shorter than two measurements of 64 declare.
    set.ir.resize (set.ir.size() - 1);
    return set;
}

INSTANTIATE_TEST_SUITE_P (Cases,
                          UnusableSet,
                          ::testing::Values (UnusableCase { "NoMeasurement", withCount (0, 64) },
                                             UnusableCase { "ResponsesOfLengthZero", withCount (3, 0) },
                                             UnusableCase { "ArraysShorterThanDeclared", withShortResponses() }),
                          [] (const ::testing::TestParamInfo<UnusableCase>& test) { return std::string (test.param.name); });

// A host rate of 0 leaves no output sample to resample into.
TEST (FilterBankBuilder, HostRateZeroGivesSilentFilters)
{
    FilterBankBuilder builder;
    const auto filters = builder.buildCustom (makeSet (48000, 64, { onesAt (0, 0, 64, 0, 0) }), 0);
    EXPECT_EQ (filters->getNumPartitions(), 1);
    EXPECT_TRUE (allSpectraZero (*filters));
}

//==============================================================================
struct AlignmentCase
{
    int irLength;
    int onsetSpread; // latest minus earliest onset
    int expectedPartitions;
};

std::ostream& operator<< (std::ostream& out, const AlignmentCase& c)
{
    return out << "length " << c.irLength << ", onsets spread over " << c.onsetSpread;
}

class Alignment : public ::testing::TestWithParam<AlignmentCase>
{
};

// One measurement on every grid direction, each with its own onset; the louder ear alternates
// between left and right. Three directions probe the onset rule: equal peaks in both ears
// (the right one counts), a negative peak, and two equal magnitudes in one ear (the first counts).
TEST_P (Alignment, EveryLouderEarPeakLandsOnTheLatestOnset)
{
    const AlignmentCase c = GetParam();
    // Directions 5 and 9 are odd, so their louder ear is right; in 6 it is left.
    constexpr int equalEars = 5, negativePeak = 6, repeatedPeak = 9;

    std::array<int, numDirections> onsets {};
    std::vector<Measurement> measurements;
    for (int g = 0; g < numDirections; ++g)
    {
        // Direction 0 gets onset 0 and the last direction the full spread, while (g·37) mod spread
        // stays below it. The earliest onset is therefore 0 and the latest exactly the spread. For
        // spread 250, direction 9 gets 333 mod 250 = 83.
        onsets[(size_t) g] = g == 0 ? 0 : g == numDirections - 1 ? c.onsetSpread : (g * 37) % c.onsetSpread;
        const int onset = onsets[(size_t) g];
        const int louder = g % 2;

        Measurement m = measurementAtGridDirection (g);
        for (int e = 0; e < ear::count; ++e)
            m.responses[(size_t) e] = noise (c.irLength, 100u + (unsigned) (2 * g + e), 0.05f);

        Signal& loud = m.responses[(size_t) louder];
        Signal& quiet = m.responses[(size_t) (1 - louder)];
        // The loud ear's peak of magnitude 1 sits at the onset, and the quiet ear's 0.5 sits three
        // taps later, wrapping inside the response. The ±0.05 noise never competes.
        loud[(size_t) onset] = g == negativePeak ? -1.0f : 1.0f;
        quiet[(size_t) ((onset + 3) % c.irLength)] = 0.5f;

        if (g == repeatedPeak)
            loud[(size_t) (onset + 20)] = -1.0f;
        if (g == equalEars)
        {
            // The right ear's 0.8 at the onset and the left's −0.8 seven taps later tie in
            // magnitude. The left sample at the onset is zeroed, and the expected shift follows
            // the right ear's peak.
            m.responses[ear::right][(size_t) onset] = 0.8f;
            m.responses[ear::left][(size_t) ((onset + 7) % c.irLength)] = -0.8f;
            m.responses[ear::left][(size_t) onset] = 0.0f;
        }
        measurements.push_back (m);
    }

    FilterBankBuilder builder;
    // Set and host share one rate, so no resampling enters the expected taps.
    const auto filters = builder.buildCustom (makeSet (44100, c.irLength, measurements), 44100);

    const int latest = *std::max_element (onsets.begin(), onsets.end());
    const int maxShift = latest - *std::min_element (onsets.begin(), onsets.end());
    ASSERT_EQ (maxShift, c.onsetSpread);
    // Partitions cover the response plus the largest shift, rounded up to L. So 256 + 250 = 506
    // gives 1, 600 + 424 = 1024 gives 2, and 700 + 600 = 1300 gives 3.
    ASSERT_EQ (filters->getNumPartitions(), (c.irLength + maxShift + L - 1) / L);
    ASSERT_EQ (filters->getNumPartitions(), c.expectedPartitions);

    Transforms transforms;
    for (int g = 0; g < numDirections; ++g)
        for (int e = 0; e < ear::count; ++e)
        {
            const Signal& response = measurements[(size_t) g].responses[(size_t) e];
            Signal expected ((size_t) (c.expectedPartitions * L), 0.0f);
            // Both ears of a direction move by latest minus its onset, so every louder-ear peak
            // lands on the latest onset.
            std::copy (response.begin(), response.end(), expected.begin() + (latest - onsets[(size_t) g]));
            expectTaps (transforms.tapsOf (*filters, e, g), expected, "direction " + std::to_string (g) + " ear " + std::to_string (e));
        }
}

INSTANTIATE_TEST_SUITE_P (Cases, Alignment, ::testing::Values (AlignmentCase { 256, 250, 1 },
                                                             AlignmentCase { 600, 424, 2 },
                                                             AlignmentCase { 700, 600, 3 }));

//==============================================================================
struct RateCase
{
    int setRate, hostRate, irLength;
    int expectedLength; // taps of every direction after the rate change
    float level;        // factor on every sample
    int expectedPartitions;
};

std::ostream& operator<< (std::ostream& out, const RateCase& c)
{
    return out << c.setRate << " Hz set on a " << c.hostRate << " Hz host, length " << c.irLength;
}

class RateChange : public ::testing::TestWithParam<RateCase>
{
};

// The rate change's filter at its output rate: its response to an impulse at tap 0. It is minimum
// phase, so even slow content comes out a few taps late and slightly smoothed.
Signal rateChangeFilter (int setRate, int hostRate)
{
    // An unchanged rate, or a set rate that is not positive, is modelled as a single unit tap.
    if (setRate <= 0 || setRate == hostRate)
        return { 1.0f };
    Signal impulse (512, 0.0f), out (512); // long enough for the filter to ring out
    impulse[0] = 1.0f;
    // The filter is the resampler's response to a unit impulse over 512 output samples.
    Resampler (setRate, hostRate).process (impulse.data(), (int) impulse.size(), out.data(), (int) out.size());
    return out;
}

// A raised-cosine hump as long as the response, slow enough that a band-limited rate change
// reproduces it (through the filter): each tap shows the speed ratio and the
// level factor, and the output length shows where the build cut.
TEST_P (RateChange, ResamplesScalesAndCuts)
{
    const RateCase c = GetParam();
    // sin² of π·n / irLength, zero outside [0, irLength). Real-valued n lets each output tap
    // sample it at its set-rate position.
    const auto hump = [&] (double n) { return n >= 0.0 && n < c.irLength ? std::pow (std::sin (3.14159265358979323846 * n / c.irLength), 2.0) : 0.0; };
    const Signal filter = rateChangeFilter (c.setRate, c.hostRate);

    Measurement m;
    for (int n = 0; n < c.irLength; ++n)
    {
        m.responses[ear::left].push_back ((float) hump (n));
        m.responses[ear::right].push_back (0.5f * (float) hump (n));
    }

    FilterBankBuilder builder;
    const auto filters = builder.buildCustom (makeSet (c.setRate, c.irLength, { m }), c.hostRate);
    ASSERT_EQ (filters->getNumPartitions(), c.expectedPartitions);

    // Output tap k corresponds to set-rate position k·ratio, which for 48000 to 96000 is k·0.5.
    // Rate 0 uses 1, and its level of 0 makes every expected tap zero.
    const double ratio = c.setRate == 0 ? 1.0 : (double) c.setRate / c.hostRate;
    Transforms transforms;
    for (int d : { 0, front })
        for (int e = 0; e < ear::count; ++e)
        {
            SCOPED_TRACE ("direction " + std::to_string (d) + " ear " + std::to_string (e));
            const Signal taps = transforms.tapsOf (*filters, e, d);
            const double earGain = e == ear::left ? 1.0 : 0.5;

            for (int k = 0; k < c.expectedLength; ++k)
            {
                double filtered = 0.0;
                for (size_t j = 0; j < filter.size(); ++j)
                    filtered += filter[j] * hump (((double) k - (double) j) * ratio);
                ASSERT_NEAR (taps[(size_t) k], c.level * earGain * filtered, 1.0e-4) << "tap " << k;
            }
            // Past the expected length every tap must be close to zero.
            for (size_t k = (size_t) c.expectedLength; k < taps.size(); ++k)
                ASSERT_NEAR (taps[k], 0.0f, 1.0e-6f) << "tap " << k;
        }
}

INSTANTIATE_TEST_SUITE_P (Cases,
                          RateChange,
                          ::testing::Values (RateCase { 48000, 96000, 30000, maxTaps, 0.5f, 100 },
                                             RateCase { 96000, 48000, 1000, 500, 2.0f, 1 },
                                             RateCase { 44100, 48000, 512, 557, 44100.0f / 48000.0f, 2 },
                                             RateCase { 0, 48000, 600, 600, 0.0f, 2 }));

//==============================================================================
// Two measurements of 60000 samples: the front one's louder-ear peak at tap 100, the back
// one's at tap 0. Every response is cut to 51200 taps and fades out; the back directions are
// moved by 100 taps and cut again, so their fade falls on samples that the fetch left intact.
TEST (FilterBankBuilder, LongResponsesAreCutToOneHundredPartitionsAndFadeOut)
{
    // The front onset is 100 and the back onset 0, so the latest onset is 100 and the back
    // directions shift by 100.
    constexpr int irLength = 60000, frontOnset = 100;
    Measurement frontMeasurement = measurementAtGridDirection (front);
    frontMeasurement.responses = { Signal ((size_t) irLength, 0.3f), Signal ((size_t) irLength, 0.2f) };
    frontMeasurement.responses[ear::left][frontOnset] = 1.0f;

    Measurement backMeasurement = measurementAtGridDirection (back);
    backMeasurement.responses = { Signal ((size_t) irLength, 0.2f), Signal ((size_t) irLength, 0.3f) };
    backMeasurement.responses[ear::right][0] = 1.0f;

    FilterBankBuilder builder;
    const auto filters = builder.buildCustom (makeSet (48000, irLength, { frontMeasurement, backMeasurement }), 48000);
    // Cut responses fill partition::maxCount partitions.
    ASSERT_EQ (filters->getNumPartitions(), partition::maxCount);

    const auto expectedRow = [] (const Signal& response, int shift)
    {
        Signal row ((size_t) maxTaps, 0.0f);
        // The first maxTaps − shift samples fill the row from the shift on. The fade then covers
        // the row's last ten taps, whatever shift put there.
        std::copy (response.begin(), response.begin() + (maxTaps - shift), row.begin() + shift);
        for (int k = 0; k < FilterBankBuilder::fadeLength; ++k)
            row[(size_t) (maxTaps - 1 - k)] *= (float) k / 10.0f;
        return row;
    };

    Transforms transforms;
    for (int e = 0; e < ear::count; ++e)
    {
        expectTaps (transforms.tapsOf (*filters, e, front), expectedRow (frontMeasurement.responses[(size_t) e], 0), "front");
        expectTaps (transforms.tapsOf (*filters, e, back), expectedRow (backMeasurement.responses[(size_t) e], frontOnset), "back");
    }
}
} // namespace
} // namespace orvalune
