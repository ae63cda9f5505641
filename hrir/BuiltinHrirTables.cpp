#include "hrir/BuiltinHrirTables.h"

#include "hrir/BuiltinHrirData.h"

#include <algorithm>

namespace orvalune
{
namespace builtin
{
static_assert (rowsPerTable * tapsPerRow == tableSize, "the generated rows must tile a table exactly");

int rateBucket (int sampleRate) noexcept
{
    int bucket = 0;
    while (bucket < numRateBuckets - 1 && sampleRate >= bucketUpperBounds[bucket])
        ++bucket;
    return bucket;
}

// Out-of-range arguments are clamped, not refused: callers copy from the returned pointer
// without checking it, so it always points at a whole table. A bucket below 0 gets the
// lowest-rate table and one above 4 the highest; a variant outside 0..1 gets the nearer one.
const float* table (int bucket, int variant) noexcept
{
    const int b = std::clamp (bucket, 0, numRateBuckets - 1);
    const int v = std::clamp (variant, 0, numVariants - 1);
    return &tableData[b][v][0][0];
}

const float* tableFor (int sampleRate, BuiltinVariant variant) noexcept
{
    if (variant != BuiltinVariant::mirrorExact && variant != BuiltinVariant::measured)
        return nullptr;
    return table (rateBucket (sampleRate), static_cast<int> (variant));
}
} // namespace builtin
} // namespace orvalune
