#pragma once

namespace orvalune
{
// What the filters are built from: the built-in tables, or the measured set of a SOFA file
// (used only while one is loaded; otherwise the built-in tables stand in).
//
// Both enumerations travel in saved sessions as their integer values. A session may carry
// other values; they are kept as they are, so that a restored session saves back unchanged,
// and count as `builtin` here and as "keep the working table" for the variant.
enum class HrirSource : int
{
    builtin = 0,
    sofa = 1
};

// The two sets of built-in responses.
enum class BuiltinVariant : int
{
    mirrorExact = 0, // left at azimuth a equals right at 360 - a, sample for sample
    measured = 1
};
} // namespace orvalune
