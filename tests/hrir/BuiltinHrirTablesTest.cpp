#include "hrir/BuiltinHrirTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace orvalune;

namespace
{
struct TableId
{
    int bucket;
    int variant;
};

// Names the table in test listings instead of dumping its bytes.
void PrintTo (const TableId& id, std::ostream* os)
{
    *os << builtin::bucketSampleRates[id.bucket] << " Hz, variant " << id.variant;
}

std::string tableName (const testing::TestParamInfo<TableId>& info)
{
    return std::to_string (builtin::bucketSampleRates[info.param.bucket]) + "Hz_variant" + std::to_string (info.param.variant);
}

std::vector<TableId> allTables()
{
    std::vector<TableId> ids;
    for (int b = 0; b < builtin::numRateBuckets; ++b)
        for (int v = 0; v < builtin::numVariants; ++v)
            ids.push_back ({ b, v });
    return ids;
}

const float* row (const float* table, int earIndex, int direction)
{
    return table + builtin::rowOffset (earIndex, direction);
}

int peakTap (const float* response)
{
    int peak = 0;
    for (int t = 1; t < builtin::tapsPerRow; ++t)
        if (std::abs (response[t]) > std::abs (response[peak]))
            peak = t;
    return peak;
}

double energy (const float* values, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto value = (double) values[i];
        sum += value * value;
    }
    return sum;
}

// Found by searching the grid for the same elevation and azimuth 360 - a, rather than by
// index arithmetic, so that a wrong mapping in the tables cannot be mirrored here.
int mirroredDirection (int direction)
{
    const int azimuth = (360 - grid::azimuthOf (direction)) % 360;
    for (int d = 0; d < grid::numDirections; ++d)
        if (grid::elevationOf (d) == grid::elevationOf (direction) && grid::azimuthOf (d) == azimuth)
            return d;
    ADD_FAILURE() << "no mirror direction for " << direction;
    return direction;
}

constexpr int leftDirection = 31;  // azimuth 90, elevation 0
constexpr int rightDirection = 43; // azimuth 270, elevation 0
} // namespace

//==============================================================================
TEST (BuiltinHrirRateBucket, EdgesAreExclusiveUpperBounds)
{
    const struct
    {
        int sampleRate;
        int bucket;
    } cases[] = {
        { 8000, 0 },  { 32000, 0 },  { 44100, 0 },  { 45999, 0 },  { 46000, 1 },   { 48000, 1 },   { 67999, 1 },
        { 68000, 2 }, { 88200, 2 },  { 91999, 2 },  { 92000, 3 },  { 96000, 3 },   { 143999, 3 },  { 144000, 4 },
        { 176400, 4 }, { 192000, 4 }, { 384000, 4 }, { 0, 0 },      { -48000, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (builtin::rateBucket (c.sampleRate), c.bucket) << "at " << c.sampleRate << " Hz";
}

TEST (BuiltinHrirSelection, TenDistinctTables)
{
    std::set<const float*> seen;
    for (const TableId id : allTables())
        seen.insert (builtin::table (id.bucket, id.variant));
    EXPECT_EQ (seen.size(), 10u);
    EXPECT_EQ (seen.count (nullptr), 0u);
}

TEST (BuiltinHrirSelection, OutOfRangeArgumentsClampToTheNearestTable)
{
    const struct
    {
        int bucket, variant, expectedBucket, expectedVariant;
    } cases[] = {
        { -1, 0, 0, 0 }, { 5, 1, 4, 1 }, { 1000, 0, 4, 0 }, { 2, -1, 2, 0 }, { 3, 2, 3, 1 }, { -7, 9, 0, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (builtin::table (c.bucket, c.variant), builtin::table (c.expectedBucket, c.expectedVariant))
            << "bucket " << c.bucket << ", variant " << c.variant;
}

TEST (BuiltinHrirSelection, DefaultIsTheLowestRateMirrorExactTable)
{
    EXPECT_EQ (builtin::defaultTable(), builtin::table (0, 0));
}

//==============================================================================
class BuiltinHrirTable : public testing::TestWithParam<TableId>
{
protected:
    const float* values = builtin::table (GetParam().bucket, GetParam().variant);
    const int length = builtin::bucketResponseLengths[GetParam().bucket];
};

TEST_P (BuiltinHrirTable, EveryRowHasAResponseAndNothingPastItsLength)
{
    for (int e = 0; e < ear::count; ++e)
    {
        for (int d = 0; d < grid::numDirections; ++d)
        {
            const float* response = row (values, e, d);
            EXPECT_GT (energy (response, length), 0.01) << "ear " << e << ", direction " << d;
            for (int t = 0; t < length; ++t)
                ASSERT_TRUE (std::isfinite (response[t]) && std::abs (response[t]) < 2.0f) << "ear " << e << ", direction " << d << ", tap " << t;
            for (int t = length; t < builtin::tapsPerRow; ++t)
                ASSERT_EQ (response[t], 0.0f) << "ear " << e << ", direction " << d << ", tap " << t;
        }
    }
}

TEST_P (BuiltinHrirTable, EarliestPeakIsAtTheStart)
{
    int earliest = builtin::tapsPerRow;
    for (int e = 0; e < ear::count; ++e)
        for (int d = 0; d < grid::numDirections; ++d)
            earliest = std::min (earliest, peakTap (row (values, e, d)));
    EXPECT_LE (earliest, 1);
}

TEST_P (BuiltinHrirTable, TheEarFacingTheSourceIsLouder)
{
    EXPECT_GT (energy (row (values, ear::left, leftDirection), length), 2.0 * energy (row (values, ear::right, leftDirection), length));
    EXPECT_GT (energy (row (values, ear::right, rightDirection), length), 2.0 * energy (row (values, ear::left, rightDirection), length));
}

INSTANTIATE_TEST_SUITE_P (AllTables, BuiltinHrirTable, testing::ValuesIn (allTables()), tableName);

//==============================================================================
TEST (BuiltinHrirVariants, VariantZeroIsMirrorExactAtEveryRate)
{
    for (int b = 0; b < builtin::numRateBuckets; ++b)
    {
        const float* values = builtin::table (b, 0);
        for (int d = 0; d < grid::numDirections; ++d)
        {
            const float* left = row (values, ear::left, d);
            const float* right = row (values, ear::right, mirroredDirection (d));
            for (int t = 0; t < builtin::tapsPerRow; ++t)
                ASSERT_EQ (left[t], right[t]) << builtin::bucketSampleRates[b] << " Hz, direction " << d << ", tap " << t;
        }
    }
}

// The measured set is not symmetric, so finding it mirror-exact would mean variant 1 holds the
// wrong responses.
TEST (BuiltinHrirVariants, VariantOneIsTheMeasuredAsymmetricSet)
{
    const int front = grid::ringBase[2];
    for (int b = 0; b < builtin::numRateBuckets; ++b)
    {
        const float* values = builtin::table (b, 1);
        const int length = builtin::bucketResponseLengths[b];
        double difference = 0.0;
        for (int t = 0; t < length; ++t)
            difference += (double) std::abs (row (values, ear::left, front)[t] - row (values, ear::right, front)[t]);
        EXPECT_GT (difference, 1e-3) << builtin::bucketSampleRates[b] << " Hz";
    }
}

// A response sampled at r has r / 48000 times as many taps carrying the same waveform, so with
// the level kept, the energy times the rate stays the same within a variant.
TEST (BuiltinHrirVariants, EnergyFallsInInverseProportionToTheRate)
{
    for (int v = 0; v < builtin::numVariants; ++v)
    {
        const double reference = energy (builtin::table (1, v), builtin::tableSize) * builtin::bucketSampleRates[1];
        for (int b = 0; b < builtin::numRateBuckets; ++b)
        {
            const double scaled = energy (builtin::table (b, v), builtin::tableSize) * builtin::bucketSampleRates[b];
            EXPECT_NEAR (scaled / reference, 1.0, 0.05) << builtin::bucketSampleRates[b] << " Hz, variant " << v;
        }
    }
}

// The interaural delay of a source on the left must be the same time at every rate; a wrong
// resampling ratio would stretch it.
TEST (BuiltinHrirVariants, InterauralDelayIsTheSameTimeAtEveryRate)
{
    for (int v = 0; v < builtin::numVariants; ++v)
    {
        const auto delaySeconds = [v] (int bucket)
        {
            const float* values = builtin::table (bucket, v);
            const int taps = peakTap (row (values, ear::right, leftDirection)) - peakTap (row (values, ear::left, leftDirection));
            return (double) taps / builtin::bucketSampleRates[bucket];
        };
        const double reference = delaySeconds (1);
        EXPECT_GT (reference, 400e-6);
        for (int b = 0; b < builtin::numRateBuckets; ++b)
            EXPECT_NEAR (delaySeconds (b), reference, 2.0 / 44100.0) << builtin::bucketSampleRates[b] << " Hz, variant " << v;
    }
}
