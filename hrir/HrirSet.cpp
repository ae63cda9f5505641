#include "hrir/HrirSet.h"

#include <netcdf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace orvalune
{
namespace
{
// Everything the set would hold (responses, positions, delays) must fit in this, checked
// before anything is allocated, so a file that merely declares huge dimensions is refused.
constexpr std::uint64_t maxSetBytes = std::uint64_t { 1 } << 30;

// netCDF converts a whole request through a buffer of the stored type (doubles in standard
// files), so the responses are read in slabs of whole measurements of at most this many values.
constexpr std::uint64_t maxValuesPerRead = std::uint64_t { 1 } << 23;

constexpr std::size_t maxAttributeLength = 500;
constexpr const char* acceptedConvention = "SimpleFreeFieldHRIR";

// netCDF copies a dimension name out with strcpy, trusting the file to keep to NC_MAX_NAME;
// version 4.9 cuts HDF5 names just above that limit when it opens a file. Names are read into
// a buffer with ample room and refused when longer than the limit.
constexpr std::size_t nameBufferSize = 1 << 16;

// netCDF-C and HDF5 keep process-wide state without locks of their own.
std::mutex& netcdfMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool isSchemeCharacter (char c)
{
    const auto u = (unsigned char) c;
    return std::isalnum (u) != 0 || c == '+' || c == '-' || c == '.';
}

// netCDF reads a dataset over the network when it can parse the path as a URL, and it also
// accepts a "[key=value]..." prefix carrying client parameters, so anything that could look
// like either is refused. One letter before the colon is a drive letter, not a scheme.
bool looksLikeUrl (const std::string& path)
{
    if (path.empty())
        return false;
    if (path.front() == '[' || path.find ("://") != std::string::npos)
        return true;
    if (std::isalpha ((unsigned char) path.front()) == 0)
        return false;
    std::size_t i = 1;
    while (i < path.size() && isSchemeCharacter (path[i]))
        ++i;
    return i >= 2 && i < path.size() && path[i] == ':';
}

// Devices, pipes and directories are refused before netCDF opens them: reading the format
// signature from a pipe would block the caller.
bool isRegularLocalFile (const std::string& path)
{
    if (path.empty() || looksLikeUrl (path))
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::u8path (path), error) && ! error;
}

// SOFA files are HDF5 files. Anything else (netCDF classic files above all, whose header parser
// allocates whatever sizes the header claims and copies unbounded names) never reaches netCDF.
// HDF5 looks for its signature at 0 and at 512 times every power of two.
bool hasHdf5Signature (const std::string& path)
{
    static constexpr char signature[8] = { '\x89', 'H', 'D', 'F', '\r', '\n', '\x1a', '\n' };
    std::ifstream file (std::filesystem::u8path (path), std::ios::binary);
    if (! file.seekg (0, std::ios::end))
        return false;
    const std::streamoff end = file.tellg();
    if (end < 0)
        return false;
    const auto size = (std::uint64_t) end;
    for (std::uint64_t offset = 0; offset + sizeof (signature) <= size; offset = offset == 0 ? 512 : offset * 2)
    {
        char probe[sizeof (signature)] = {};
        if (! file.seekg ((std::streamoff) offset) || ! file.read (probe, sizeof (probe)))
            return false;
        if (std::memcmp (probe, signature, sizeof (signature)) == 0)
            return true;
    }
    return false;
}

bool isNumeric (nc_type type)
{
    switch (type)
    {
        case NC_BYTE:
        case NC_UBYTE:
        case NC_SHORT:
        case NC_USHORT:
        case NC_INT:
        case NC_UINT:
        case NC_INT64:
        case NC_UINT64:
        case NC_FLOAT:
        case NC_DOUBLE:
            return true;
        default:
            return false;
    }
}

// Closes the file on every way out of the read.
class OpenDataset
{
public:
    ~OpenDataset()
    {
        if (isOpen)
            nc_close (id);
    }

    bool open (const std::string& path)
    {
        int newId = 0;
        if (nc_open (path.c_str(), NC_NOWRITE, &newId) != NC_NOERR)
            return false;
        id = newId;
        isOpen = true;
        return true;
    }

    bool close()
    {
        isOpen = false;
        return nc_close (id) == NC_NOERR;
    }

    int id = 0;

private:
    bool isOpen = false;
};

struct VariableShape
{
    int id = -1;
    std::vector<int> dimensions;
    std::vector<std::size_t> lengths;
};

// Looks a numeric variable up with its dimension ids and lengths. Variables with more than
// maxDimensions dimensions are not inspected further.
bool inquireVariable (int ncid, const char* name, int maxDimensions, VariableShape& shape)
{
    nc_type type = NC_NAT;
    int dimensionCount = -1;
    if (nc_inq_varid (ncid, name, &shape.id) != NC_NOERR
        || nc_inq_vartype (ncid, shape.id, &type) != NC_NOERR
        || nc_inq_varndims (ncid, shape.id, &dimensionCount) != NC_NOERR)
        return false;
    if (! isNumeric (type) || dimensionCount < 0 || dimensionCount > maxDimensions)
        return false;

    shape.dimensions.assign ((std::size_t) dimensionCount, -1);
    shape.lengths.assign ((std::size_t) dimensionCount, 0);
    if (dimensionCount > 0 && nc_inq_vardimid (ncid, shape.id, shape.dimensions.data()) != NC_NOERR)
        return false;
    for (int d = 0; d < dimensionCount; ++d)
        if (nc_inq_dimlen (ncid, shape.dimensions[(std::size_t) d], &shape.lengths[(std::size_t) d]) != NC_NOERR)
            return false;
    return true;
}

// Reads a global text attribute of at most maxAttributeLength characters, terminated at its
// length, into buffer.
bool readGlobalText (int ncid, const char* name, char (&buffer)[512], std::size_t& length)
{
    nc_type type = NC_NAT;
    if (nc_inq_atttype (ncid, NC_GLOBAL, name, &type) != NC_NOERR || type != NC_CHAR)
        return false;
    if (nc_inq_attlen (ncid, NC_GLOBAL, name, &length) != NC_NOERR || length > maxAttributeLength)
        return false;
    std::memset (buffer, 0, sizeof (buffer));
    if (nc_get_att_text (ncid, NC_GLOBAL, name, buffer) != NC_NOERR)
        return false;
    buffer[length] = '\0';
    return true;
}

bool allFinite (const std::vector<float>& values)
{
    return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
}

// True when the name netCDF just wrote into `names` keeps to NC_MAX_NAME.
bool nameFits (const std::vector<char>& names)
{
    return std::memchr (names.data(), 0, NC_MAX_NAME + 1) != nullptr;
}

// The whole read under the netCDF lock. Fills `set` only when every check passed; returns
// false for any refusal, with the dataset closed by OpenDataset.
bool readDataset (const std::string& path, HrirSet& set)
{
    OpenDataset file;
    if (! file.open (path))
        return false;
    const int ncid = file.id;

    int format = 0, mode = 0;
    if (nc_inq_format_extended (ncid, &format, &mode) != NC_NOERR || format != NC_FORMATX_NC_HDF5)
        return false;
    std::vector<char> names (nameBufferSize, '\0');

    int dimensionCount = 0;
    if (nc_inq (ncid, &dimensionCount, nullptr, nullptr, nullptr) != NC_NOERR || dimensionCount <= 0)
        return false;

    // Dimension ids are not necessarily 0..D-1 when the file has groups, so ask for them.
    std::vector<int> dimensionIds ((std::size_t) dimensionCount, -1);
    int listed = 0;
    if (nc_inq_dimids (ncid, &listed, dimensionIds.data(), 0) != NC_NOERR || listed != dimensionCount)
        return false;
    std::sort (dimensionIds.begin(), dimensionIds.end());

    int mDimension = -1, nDimension = -1;
    std::size_t m = 0, n = 0;
    for (const int dimension : dimensionIds)
    {
        std::size_t length = 0;
        if (nc_inq_dim (ncid, dimension, names.data(), &length) != NC_NOERR || ! nameFits (names))
            return false;
        if (names[0] == 'M')
        {
            mDimension = dimension;
            m = length;
        }
        else if (names[0] == 'N')
        {
            nDimension = dimension;
            n = length;
        }
    }
    if (mDimension < 0 || nDimension < 0 || m == 0 || n == 0)
        return false;
    if (m > (std::size_t) std::numeric_limits<int>::max() || n > (std::size_t) std::numeric_limits<int>::max())
        return false;

    char text[512];
    std::size_t textLength = 0;
    if (! readGlobalText (ncid, "Conventions", text, textLength) || std::strncmp (text, "SOFA", 4) != 0)
        return false;
    // The value's text ends at its first zero: a leading part of the name (even an empty one)
    // passes, and so does the full name followed by zero characters.
    if (! readGlobalText (ncid, "SOFAConventions", text, textLength))
        return false;
    const std::size_t conventionLength = std::strlen (text);
    if (conventionLength > std::strlen (acceptedConvention) || std::memcmp (text, acceptedConvention, conventionLength) != 0)
        return false;

    // Only the first value of the sampling rate is read, whatever its shape.
    VariableShape rateShape;
    if (! inquireVariable (ncid, "Data.SamplingRate", NC_MAX_VAR_DIMS, rateShape))
        return false;
    if (std::find (rateShape.lengths.begin(), rateShape.lengths.end(), std::size_t { 0 }) != rateShape.lengths.end())
        return false;
    const std::vector<std::size_t> rateStart (rateShape.lengths.size() + 1, 0);
    const std::vector<std::size_t> rateCount (rateShape.lengths.size() + 1, 1);
    unsigned int rate = 0;
    if (nc_get_vara_uint (ncid, rateShape.id, rateStart.data(), rateCount.data(), &rate) != NC_NOERR)
        return false;
    // The consumer divides by the rate and keeps it in an int.
    if (rate == 0 || rate > (unsigned int) std::numeric_limits<int>::max())
        return false;

    VariableShape irShape;
    if (! inquireVariable (ncid, "Data.IR", 3, irShape) || irShape.dimensions.size() != 3
        || irShape.dimensions[0] != mDimension || irShape.lengths[1] != 2 || irShape.dimensions[2] != nDimension)
        return false;

    VariableShape positionShape;
    if (! inquireVariable (ncid, "SourcePosition", 2, positionShape) || positionShape.dimensions.size() != 2
        || positionShape.dimensions[0] != mDimension || positionShape.lengths[1] < 3)
        return false;

    // Delays are optional: when the variable or its first dimension cannot be looked up they
    // all stay 0. Once found, it has to be one pair for all measurements (first dimension "I"
    // of length 1) or one pair per measurement (first dimension "M" of length M).
    enum class DelayKind { none, single, perMeasurement };
    DelayKind delayKind = DelayKind::none;
    VariableShape delayShape;
    int delayDimensionCount = -1;
    if (nc_inq_varid (ncid, "Data.Delay", &delayShape.id) == NC_NOERR
        && nc_inq_varndims (ncid, delayShape.id, &delayDimensionCount) == NC_NOERR)
    {
        if (delayDimensionCount != 2)
            return false;
        int delayDimensions[2] = { -1, -1 };
        if (nc_inq_vardimid (ncid, delayShape.id, delayDimensions) == NC_NOERR
            && nc_inq_dimname (ncid, delayDimensions[0], names.data()) == NC_NOERR)
        {
            const char* const firstName = names.data();
            if (! nameFits (names) || ! inquireVariable (ncid, "Data.Delay", 2, delayShape) || delayShape.lengths[1] != 2)
                return false;
            if (std::strcmp (firstName, "I") == 0 && delayShape.lengths[0] == 1)
                delayKind = DelayKind::single;
            else if (std::strcmp (firstName, "M") == 0 && delayShape.lengths[0] == m)
                delayKind = DelayKind::perMeasurement;
            else
                return false;
        }
    }

    // m and n are below 2^31 here, so none of these products overflows 64 bits.
    const std::uint64_t irValues = (std::uint64_t) m * 2u * (std::uint64_t) n;
    const std::uint64_t setBytes = irValues * sizeof (float) + (std::uint64_t) m * 3u * sizeof (float)
                                   + (std::uint64_t) m * 2u * sizeof (int);
    if (setBytes > maxSetBytes)
        return false;

    std::vector<float> ir ((std::size_t) irValues);
    std::vector<float> azimuths (m), elevations (m), distances (m);
    std::vector<int> delays (m * 2, 0);

    const std::size_t rowValues = 2 * n;
    const std::size_t rowsPerRead = (std::size_t) std::max<std::uint64_t> (1, maxValuesPerRead / rowValues);
    for (std::size_t first = 0; first < m; first += rowsPerRead)
    {
        const std::size_t rows = std::min (rowsPerRead, m - first);
        const std::size_t start[3] = { first, 0, 0 };
        const std::size_t count[3] = { rows, 2, n };
        if (nc_get_vara_float (ncid, irShape.id, start, count, ir.data() + first * rowValues) != NC_NOERR)
            return false;
    }

    float* const columns[3] = { azimuths.data(), elevations.data(), distances.data() };
    for (std::size_t c = 0; c < 3; ++c)
    {
        const std::size_t start[2] = { 0, c };
        const std::size_t count[2] = { m, 1 };
        if (nc_get_vara_float (ncid, positionShape.id, start, count, columns[c]) != NC_NOERR)
            return false;
    }

    // A NaN or infinity would spread through the filters into the audio output.
    if (! allFinite (ir) || ! allFinite (azimuths) || ! allFinite (elevations) || ! allFinite (distances))
        return false;

    if (delayKind == DelayKind::single)
    {
        int pair[2] = {};
        if (nc_get_var_int (ncid, delayShape.id, pair) != NC_NOERR)
            return false;
        for (int& d : pair)
            if (d < 0 || (std::size_t) d > n)
                d = 0;
        for (std::size_t i = 0; i < m; ++i)
        {
            delays[2 * i] = pair[0];
            delays[2 * i + 1] = pair[1];
        }
    }
    else if (delayKind == DelayKind::perMeasurement)
    {
        if (nc_get_var_int (ncid, delayShape.id, delays.data()) != NC_NOERR)
            return false;
        for (int& d : delays)
            d = std::max (d, 0);
    }

    float peak = 0.0f;
    for (const float v : ir)
        peak = std::max (peak, std::abs (v));
    if (peak > 1.0f)
        for (float& v : ir)
            v /= peak;

    for (float& a : azimuths)
        if (a < 0.0f)
            a += 360.0f;

    // netCDF ids are never 0 in practice, but 0 means "empty" to every consumer.
    const int handle = ncid != 0 ? ncid : 1;
    if (! file.close())
        return false;

    set.handle = handle;
    set.irLength = (int) n;
    set.sampleRate = (int) rate;
    set.measurementCount = (int) m;
    set.delays = std::move (delays);
    set.azimuths = std::move (azimuths);
    set.elevations = std::move (elevations);
    set.distances = std::move (distances);
    set.ir = std::move (ir);
    return true;
}
} // namespace

void HrirSet::clear()
{
    handle = irLength = sampleRate = measurementCount = 0;
    // Swapping with empty vectors gives the memory back; clear() alone would keep it.
    std::vector<int>().swap (delays);
    std::vector<float>().swap (azimuths);
    std::vector<float>().swap (elevations);
    std::vector<float>().swap (distances);
    std::vector<float>().swap (ir);
}

int HrirSet::readSofa (const juce::String& path)
{
    clear();
    try
    {
        const std::string utf8 = path.toStdString();
        if (! isRegularLocalFile (utf8) || ! hasHdf5Signature (utf8))
            return -1;

        const std::lock_guard<std::mutex> lock (netcdfMutex());
        if (readDataset (utf8, *this))
            return 0;
    }
    catch (...)
    {
        // Out of memory: refused like any other file.
    }
    clear();
    return -1;
}
} // namespace orvalune
