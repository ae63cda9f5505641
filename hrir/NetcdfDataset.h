#pragma once

#include <netcdf.h>

#include <cstddef>
#include <string>
#include <vector>

namespace orvalune
{
// A netCDF dataset opened for reading, closed on every way out of its scope. Lookups report
// what went wrong in kinds, so that each reader words its own refusals.
class NetcdfDataset
{
public:
    struct Variable
    {
        int id = -1;
        nc_type type = NC_NAT;
        int dimensionCount = -1;
        std::vector<int> dimensions;       // filled by readShape
        std::vector<std::size_t> lengths;  // filled by readShape
    };

    enum class Lookup
    {
        found,
        missing,
        notText,
        tooLong,
        unreadable
    };

    NetcdfDataset() = default;
    ~NetcdfDataset();
    NetcdfDataset (const NetcdfDataset&) = delete;
    NetcdfDataset& operator= (const NetcdfDataset&) = delete;

    // Returns netCDF's status.
    int open (const std::string& path);
    // False when netCDF reports a failure; the dataset is closed either way.
    bool close();
    int id() const noexcept { return ncid; }

    // The variable's id, type and number of dimensions: found, missing or unreadable.
    Lookup findVariable (const char* name, Variable& variable) const;
    // Its dimension ids and lengths; false when netCDF cannot list them.
    bool readShape (Variable& variable) const;
    // A text attribute of the variable `varid` (NC_GLOBAL: of the dataset) of at most
    // maxLength characters, ending at its first zero character (some writers count one in).
    Lookup readText (int varid, const char* name, std::size_t maxLength, std::string& text) const;

private:
    int ncid = -1;
    bool isOpen = false;
};
} // namespace orvalune
