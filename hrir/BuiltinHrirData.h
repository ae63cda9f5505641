#pragma once

#include "hrir/BuiltinHrirTables.h"

namespace orvalune
{
namespace builtin
{
// One row per ear and direction, in the order rowOffset() counts them.
constexpr int rowsPerTable = ear::count * grid::numDirections;

// The ten tables, [bucket][variant][ear * numDirections + direction][tap]. The definition is
// written at build time by orvalune_hrir_generator; declaring it here lets the compiler check
// that definition against what table() reads.
extern const float tableData[numRateBuckets][numVariants][rowsPerTable][tapsPerRow];
} // namespace builtin
} // namespace orvalune
