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

// The shapes the variables must have, as a refusal names them.
constexpr const char* irLayout = "measurements (M) x 2 ears x samples (N)";
constexpr const char* positionLayout = "measurements (M) x at least 3 coordinates";
constexpr const char* delayLayout = "I x 2 or M x 2 (one pair of ear delays, or one pair per measurement)";
constexpr const char* rateLayout = "a number";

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
// signature from a pipe would block the caller. Returns why the path is refused, empty when it
// names a regular local file.
std::string localFileProblem (const std::string& path)
{
    if (path.empty())
        return "the path is empty";
    if (looksLikeUrl (path))
        return "a path in URL form is not read (only local files)";
    std::error_code error;
    const auto type = std::filesystem::status (std::filesystem::u8path (path), error).type();
    if (type == std::filesystem::file_type::not_found)
        return "no such file";
    if (error)
        return "it cannot be examined (" + error.message() + ")";
    if (type == std::filesystem::file_type::directory)
        return "it is a directory";
    if (type != std::filesystem::file_type::regular)
        return "it is not a regular file";
    return {};
}

// SOFA files are HDF5 files. Anything else (netCDF classic files above all, whose header parser
// allocates whatever sizes the header claims and copies unbounded names) never reaches netCDF.
// HDF5 looks for its signature at 0 and at 512 times every power of two. Returns why the file
// is refused, empty when the signature is there.
std::string hdf5SignatureProblem (const std::string& path)
{
    static constexpr char signature[8] = { '\x89', 'H', 'D', 'F', '\r', '\n', '\x1a', '\n' };
    constexpr const char* unreadable = "it cannot be read";
    std::ifstream file (std::filesystem::u8path (path), std::ios::binary);
    if (! file.is_open())
        return "it cannot be opened for reading";
    if (! file.seekg (0, std::ios::end))
        return unreadable;
    const std::streamoff end = file.tellg();
    if (end < 0)
        return unreadable;
    const auto size = (std::uint64_t) end;
    for (std::uint64_t offset = 0; offset + sizeof (signature) <= size; offset = offset == 0 ? 512 : offset * 2)
    {
        char probe[sizeof (signature)] = {};
        if (! file.seekg ((std::streamoff) offset) || ! file.read (probe, sizeof (probe)))
            return unreadable;
        if (std::memcmp (probe, signature, sizeof (signature)) == 0)
            return {};
    }
    return "it is not an HDF5 (netCDF-4) file";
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

    // Returns netCDF's status.
    int open (const std::string& path)
    {
        int newId = 0;
        const int status = nc_open (path.c_str(), NC_NOWRITE, &newId);
        if (status != NC_NOERR)
            return status;
        id = newId;
        isOpen = true;
        return NC_NOERR;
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

// Text taken from the file for a refusal: printable ASCII only and cut short, so that a file
// cannot put control characters or pages of text on the user's terminal.
std::string quoted (const char* text)
{
    constexpr std::size_t shown = 40;
    const std::size_t length = std::strlen (text);
    std::string result = "\"";
    for (std::size_t i = 0; i < std::min (length, shown); ++i)
        result += (text[i] >= ' ' && text[i] <= '~') ? text[i] : '?';
    return result + (length > shown ? "...\"" : "\"");
}

std::string notShaped (const char* variable, const char* layout)
{
    return std::string (variable) + " is not " + layout;
}

// netCDF reports a value that does not fit the type it is converted to as NC_ERANGE.
std::string readFailure (const char* variable, int status)
{
    if (status == NC_ERANGE)
        return std::string (variable) + " holds values out of range";
    return std::string (variable) + " cannot be read (" + nc_strerror (status) + ")";
}

// Looks a numeric variable up with its dimension ids and lengths. Variables with more than
// maxDimensions dimensions are not inspected further and are refused as not having `layout`.
// Returns why the variable cannot be used, empty when it can.
std::string inquireVariable (int ncid, const char* name, int maxDimensions, const char* layout, VariableShape& shape)
{
    const std::string variable = name;
    nc_type type = NC_NAT;
    int dimensionCount = -1;
    if (nc_inq_varid (ncid, name, &shape.id) != NC_NOERR)
        return variable + " is missing";
    if (nc_inq_vartype (ncid, shape.id, &type) != NC_NOERR || nc_inq_varndims (ncid, shape.id, &dimensionCount) != NC_NOERR)
        return variable + " cannot be read";
    if (! isNumeric (type))
        return variable + " does not hold numbers";
    if (dimensionCount < 0 || dimensionCount > maxDimensions)
        return notShaped (name, layout);

    shape.dimensions.assign ((std::size_t) dimensionCount, -1);
    shape.lengths.assign ((std::size_t) dimensionCount, 0);
    if (dimensionCount > 0 && nc_inq_vardimid (ncid, shape.id, shape.dimensions.data()) != NC_NOERR)
        return variable + " cannot be read";
    for (int d = 0; d < dimensionCount; ++d)
        if (nc_inq_dimlen (ncid, shape.dimensions[(std::size_t) d], &shape.lengths[(std::size_t) d]) != NC_NOERR)
            return variable + " cannot be read";
    return {};
}

// Reads a global text attribute of at most maxAttributeLength characters, terminated at its
// length, into buffer. Returns why the attribute cannot be used, empty when it can.
std::string readGlobalText (int ncid, const char* name, char (&buffer)[512], std::size_t& length)
{
    const std::string attribute = std::string ("the global attribute ") + name;
    nc_type type = NC_NAT;
    if (nc_inq_atttype (ncid, NC_GLOBAL, name, &type) != NC_NOERR)
        return attribute + " is missing";
    if (type != NC_CHAR)
        return attribute + " is not text";
    if (nc_inq_attlen (ncid, NC_GLOBAL, name, &length) != NC_NOERR)
        return attribute + " cannot be read";
    if (length > maxAttributeLength)
        return attribute + " is longer than " + std::to_string (maxAttributeLength) + " characters";
    std::memset (buffer, 0, sizeof (buffer));
    if (nc_get_att_text (ncid, NC_GLOBAL, name, buffer) != NC_NOERR)
        return attribute + " cannot be read";
    buffer[length] = '\0';
    return {};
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

std::string nameTooLong()
{
    return "a dimension name is longer than " + std::to_string (NC_MAX_NAME) + " characters";
}

// The whole read under the netCDF lock. Fills `set` only when every check passed; returns why
// the file is refused, empty when it was accepted, with the dataset closed by OpenDataset.
std::string readDataset (const std::string& path, HrirSet& set)
{
    OpenDataset file;
    if (const int status = file.open (path); status != NC_NOERR)
        return std::string ("it cannot be opened as netCDF-4 (") + nc_strerror (status) + ")";
    const int ncid = file.id;

    int format = 0, mode = 0;
    if (nc_inq_format_extended (ncid, &format, &mode) != NC_NOERR || format != NC_FORMATX_NC_HDF5)
        return "it is not in the netCDF-4 format";
    std::vector<char> names (nameBufferSize, '\0');
    constexpr const char* unlistedDimensions = "its dimensions cannot be read";

    int dimensionCount = 0;
    if (nc_inq (ncid, &dimensionCount, nullptr, nullptr, nullptr) != NC_NOERR)
        return unlistedDimensions;
    if (dimensionCount <= 0)
        return "it has no dimensions";

    // Dimension ids are not necessarily 0..D-1 when the file has groups, so ask for them.
    std::vector<int> dimensionIds ((std::size_t) dimensionCount, -1);
    int listed = 0;
    if (nc_inq_dimids (ncid, &listed, dimensionIds.data(), 0) != NC_NOERR || listed != dimensionCount)
        return unlistedDimensions;
    std::sort (dimensionIds.begin(), dimensionIds.end());

    int mDimension = -1, nDimension = -1;
    std::size_t m = 0, n = 0;
    for (const int dimension : dimensionIds)
    {
        std::size_t length = 0;
        if (nc_inq_dim (ncid, dimension, names.data(), &length) != NC_NOERR)
            return unlistedDimensions;
        if (! nameFits (names))
            return nameTooLong();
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
    if (mDimension < 0)
        return "no dimension whose name begins with M (measurements)";
    if (nDimension < 0)
        return "no dimension whose name begins with N (samples)";
    if (m == 0)
        return "it holds no measurements (M is 0)";
    if (n == 0)
        return "its responses hold no samples (N is 0)";
    constexpr auto maxCount = (std::size_t) std::numeric_limits<int>::max();
    if (m > maxCount || n > maxCount)
        return "M or N is above " + std::to_string (maxCount);

    char text[512];
    std::size_t textLength = 0;
    if (auto problem = readGlobalText (ncid, "Conventions", text, textLength); ! problem.empty())
        return problem;
    if (std::strncmp (text, "SOFA", 4) != 0)
        return "the global attribute Conventions is " + quoted (text) + ", which does not begin with \"SOFA\"";
    // The value's text ends at its first zero: a leading part of the name (even an empty one)
    // passes, and so does the full name followed by zero characters.
    if (auto problem = readGlobalText (ncid, "SOFAConventions", text, textLength); ! problem.empty())
        return problem;
    const std::size_t conventionLength = std::strlen (text);
    if (conventionLength > std::strlen (acceptedConvention) || std::memcmp (text, acceptedConvention, conventionLength) != 0)
        return "the convention (SOFAConventions) is " + quoted (text) + ", not " + acceptedConvention;

    // Only the first value of the sampling rate is read, whatever its shape.
    VariableShape rateShape;
    if (auto problem = inquireVariable (ncid, "Data.SamplingRate", NC_MAX_VAR_DIMS, rateLayout, rateShape); ! problem.empty())
        return problem;
    if (std::find (rateShape.lengths.begin(), rateShape.lengths.end(), std::size_t { 0 }) != rateShape.lengths.end())
        return "Data.SamplingRate holds no value";
    const std::vector<std::size_t> rateStart (rateShape.lengths.size() + 1, 0);
    const std::vector<std::size_t> rateCount (rateShape.lengths.size() + 1, 1);
    unsigned int rate = 0;
    if (const int status = nc_get_vara_uint (ncid, rateShape.id, rateStart.data(), rateCount.data(), &rate); status != NC_NOERR)
        return readFailure ("Data.SamplingRate", status);
    // The consumer divides by the rate and keeps it in an int.
    constexpr auto maxRate = (unsigned int) std::numeric_limits<int>::max();
    if (rate == 0 || rate > maxRate)
        return "Data.SamplingRate is " + std::to_string (rate) + " Hz, not 1 to " + std::to_string (maxRate);

    VariableShape irShape;
    if (auto problem = inquireVariable (ncid, "Data.IR", 3, irLayout, irShape); ! problem.empty())
        return problem;
    if (irShape.dimensions.size() != 3 || irShape.dimensions[0] != mDimension || irShape.lengths[1] != 2
        || irShape.dimensions[2] != nDimension)
        return notShaped ("Data.IR", irLayout);

    VariableShape positionShape;
    if (auto problem = inquireVariable (ncid, "SourcePosition", 2, positionLayout, positionShape); ! problem.empty())
        return problem;
    if (positionShape.dimensions.size() != 2 || positionShape.dimensions[0] != mDimension || positionShape.lengths[1] < 3)
        return notShaped ("SourcePosition", positionLayout);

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
            return notShaped ("Data.Delay", delayLayout);
        int delayDimensions[2] = { -1, -1 };
        if (nc_inq_vardimid (ncid, delayShape.id, delayDimensions) == NC_NOERR
            && nc_inq_dimname (ncid, delayDimensions[0], names.data()) == NC_NOERR)
        {
            const char* const firstName = names.data();
            if (! nameFits (names))
                return nameTooLong();
            if (auto problem = inquireVariable (ncid, "Data.Delay", 2, delayLayout, delayShape); ! problem.empty())
                return problem;
            if (delayShape.lengths[1] != 2)
                return notShaped ("Data.Delay", delayLayout);
            const bool onI = std::strcmp (firstName, "I") == 0;
            const bool onM = std::strcmp (firstName, "M") == 0;
            if (onI && delayShape.lengths[0] == 1)
                delayKind = DelayKind::single;
            else if (onM && delayShape.lengths[0] == m)
                delayKind = DelayKind::perMeasurement;
            else if (onI || onM)
                return std::string ("Data.Delay's first dimension ") + firstName + " has length "
                       + std::to_string (delayShape.lengths[0]) + ", not " + std::to_string (onI ? std::size_t { 1 } : m);
            else
                return "Data.Delay's first dimension must be I or M, not " + quoted (firstName);
        }
    }

    // m and n are below 2^31 here, so the count of values fits 64 bits; its size in bytes is
    // only computed once the count is known to be small enough not to wrap.
    const std::uint64_t irValues = (std::uint64_t) m * 2u * (std::uint64_t) n;
    const bool tooMany = irValues > maxSetBytes / sizeof (float);
    const std::uint64_t setBytes = tooMany ? 0 : irValues * sizeof (float) + (std::uint64_t) m * 3u * sizeof (float)
                                                     + (std::uint64_t) m * 2u * sizeof (int);
    if (tooMany || setBytes > maxSetBytes)
        return "Data.IR would need more than " + std::to_string (maxSetBytes >> 20) + " MiB of memory";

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
        if (const int status = nc_get_vara_float (ncid, irShape.id, start, count, ir.data() + first * rowValues); status != NC_NOERR)
            return readFailure ("Data.IR", status);
    }

    float* const columns[3] = { azimuths.data(), elevations.data(), distances.data() };
    for (std::size_t c = 0; c < 3; ++c)
    {
        const std::size_t start[2] = { 0, c };
        const std::size_t count[2] = { m, 1 };
        if (const int status = nc_get_vara_float (ncid, positionShape.id, start, count, columns[c]); status != NC_NOERR)
            return readFailure ("SourcePosition", status);
    }

    // A NaN or infinity would spread through the filters into the audio output.
    constexpr const char* notFinite = " holds values that are not finite numbers";
    if (! allFinite (ir))
        return std::string ("Data.IR") + notFinite;
    if (! allFinite (azimuths) || ! allFinite (elevations) || ! allFinite (distances))
        return std::string ("SourcePosition") + notFinite;

    if (delayKind == DelayKind::single)
    {
        int pair[2] = {};
        if (const int status = nc_get_var_int (ncid, delayShape.id, pair); status != NC_NOERR)
            return readFailure ("Data.Delay", status);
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
        if (const int status = nc_get_var_int (ncid, delayShape.id, delays.data()); status != NC_NOERR)
            return readFailure ("Data.Delay", status);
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
        return "netCDF failed to close it";

    set.handle = handle;
    set.irLength = (int) n;
    set.sampleRate = (int) rate;
    set.measurementCount = (int) m;
    set.delays = std::move (delays);
    set.azimuths = std::move (azimuths);
    set.elevations = std::move (elevations);
    set.distances = std::move (distances);
    set.ir = std::move (ir);
    return {};
}

// Returns why the file is refused, empty when `set` was filled.
std::string readFile (const std::string& path, HrirSet& set)
{
    if (auto problem = localFileProblem (path); ! problem.empty())
        return problem;
    if (auto problem = hdf5SignatureProblem (path); ! problem.empty())
        return problem;

    const std::lock_guard<std::mutex> lock (netcdfMutex());
    return readDataset (path, set);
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

int HrirSet::readSofa (const juce::String& path, juce::String* refusalReason)
{
    clear();
    if (refusalReason != nullptr)
        refusalReason->clear();
    try
    {
        const std::string reason = readFile (path.toStdString(), *this);
        if (reason.empty())
            return 0;
        if (refusalReason != nullptr)
            *refusalReason = juce::String::fromUTF8 (reason.data(), (int) reason.size());
    }
    catch (...)
    {
        // Out of memory: refused like any other file.
        if (refusalReason != nullptr)
            *refusalReason = "there is not enough memory to read it";
    }
    clear();
    return -1;
}
} // namespace orvalune
