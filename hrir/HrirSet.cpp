#include "hrir/HrirSet.h"

#include "hrir/NetcdfDataset.h"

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

// Text taken from the file for a refusal: printable ASCII only and cut short, so that a file
// cannot put control characters or pages of text on the user's terminal.
std::string quotedExcerpt (const std::string& text)
{
    constexpr std::size_t shown = 40;
    std::string result = "\"";
    for (std::size_t i = 0; i < std::min (text.size(), shown); ++i)
        result += (text[i] >= ' ' && text[i] <= '~') ? text[i] : '?';
    return result + (text.size() > shown ? "...\"" : "\"");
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

using Variable = NetcdfDataset::Variable;
using Lookup = NetcdfDataset::Lookup;

// Looks a numeric variable up with its dimension ids and lengths. Variables with more than
// maxDimensions dimensions are not inspected further and are refused as not having `layout`.
// Returns why the variable cannot be used, empty when it can.
std::string inquireVariable (const NetcdfDataset& file, const char* name, int maxDimensions, const char* layout, Variable& variable)
{
    const std::string quotedName = name;
    const Lookup lookup = file.findVariable (name, variable);
    if (lookup == Lookup::missing)
        return quotedName + " is missing";
    if (lookup != Lookup::found)
        return quotedName + " cannot be read";
    if (! isNumeric (variable.type))
        return quotedName + " does not hold numbers";
    if (variable.dimensionCount < 0 || variable.dimensionCount > maxDimensions)
        return notShaped (name, layout);
    if (! file.readShape (variable))
        return quotedName + " cannot be read";
    return {};
}

// Reads a global text attribute of at most maxAttributeLength characters. Returns why the
// attribute cannot be used, empty when it can.
std::string readGlobalText (const NetcdfDataset& file, const char* name, std::string& text)
{
    const std::string attribute = std::string ("the global attribute ") + name;
    switch (file.readText (NC_GLOBAL, name, maxAttributeLength, text))
    {
        case Lookup::found:
            return {};
        case Lookup::missing:
            return attribute + " is missing";
        case Lookup::notText:
            return attribute + " is not text";
        case Lookup::tooLong:
            return attribute + " is longer than " + std::to_string (maxAttributeLength) + " characters";
        case Lookup::unreadable:
            break;
    }
    return attribute + " cannot be read";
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

enum class DelayKind
{
    none,
    single,
    perMeasurement
};

// What the checks learn about the dataset before anything the size of the data is read.
struct DatasetLayout
{
    int mDimension = -1;
    int nDimension = -1;
    std::size_t m = 0;
    std::size_t n = 0;
    unsigned int sampleRate = 0;
    Variable ir;
    Variable positions;
    Variable delays;
    DelayKind delayKind = DelayKind::none;
};

// The arrays of the set, as they are read and then normalised.
struct Measurements
{
    std::vector<float> ir;
    std::vector<float> azimuths;
    std::vector<float> elevations;
    std::vector<float> distances;
    std::vector<int> delays;
};

// Each stage returns why the file is refused, empty when it may go on.
using LayoutStage = std::string (*) (const NetcdfDataset&, DatasetLayout&);
using ReadingStage = std::string (*) (const NetcdfDataset&, const DatasetLayout&, Measurements&);

std::string openNetcdf4 (NetcdfDataset& file, const std::string& path)
{
    if (const int status = file.open (path); status != NC_NOERR)
        return std::string ("it cannot be opened as netCDF-4 (") + nc_strerror (status) + ")";
    int format = 0, mode = 0;
    if (nc_inq_format_extended (file.id(), &format, &mode) != NC_NOERR || format != NC_FORMATX_NC_HDF5)
        return "it is not in the netCDF-4 format";
    return {};
}

// M and N are the last dimensions, in id order, whose names begin with those letters.
std::string readDimensions (const NetcdfDataset& file, DatasetLayout& layout)
{
    const int ncid = file.id();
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

    std::vector<char> names (nameBufferSize, '\0');
    for (const int dimension : dimensionIds)
    {
        std::size_t length = 0;
        if (nc_inq_dim (ncid, dimension, names.data(), &length) != NC_NOERR)
            return unlistedDimensions;
        if (! nameFits (names))
            return nameTooLong();
        if (names[0] == 'M')
        {
            layout.mDimension = dimension;
            layout.m = length;
        }
        else if (names[0] == 'N')
        {
            layout.nDimension = dimension;
            layout.n = length;
        }
    }
    if (layout.mDimension < 0)
        return "no dimension whose name begins with M (measurements)";
    if (layout.nDimension < 0)
        return "no dimension whose name begins with N (samples)";
    if (layout.m == 0)
        return "it holds no measurements (M is 0)";
    if (layout.n == 0)
        return "its responses hold no samples (N is 0)";
    constexpr auto maxCount = (std::size_t) std::numeric_limits<int>::max();
    if (layout.m > maxCount || layout.n > maxCount)
        return "M or N is above " + std::to_string (maxCount);
    return {};
}

// The value's text ends at its first zero: a leading part of the convention's name (even an
// empty one) passes, and so does the full name followed by zero characters.
std::string checkConventions (const NetcdfDataset& file, DatasetLayout&)
{
    std::string text;
    if (auto problem = readGlobalText (file, "Conventions", text); ! problem.empty())
        return problem;
    if (std::strncmp (text.c_str(), "SOFA", 4) != 0)
        return "the global attribute Conventions is " + quotedExcerpt (text) + ", which does not begin with \"SOFA\"";
    if (auto problem = readGlobalText (file, "SOFAConventions", text); ! problem.empty())
        return problem;
    if (text.size() > std::strlen (acceptedConvention) || std::memcmp (text.data(), acceptedConvention, text.size()) != 0)
        return "the convention (SOFAConventions) is " + quotedExcerpt (text) + ", not " + acceptedConvention;
    return {};
}

// Only the first value of the sampling rate is read, whatever its shape.
std::string readSamplingRate (const NetcdfDataset& file, DatasetLayout& layout)
{
    Variable rate;
    if (auto problem = inquireVariable (file, "Data.SamplingRate", NC_MAX_VAR_DIMS, rateLayout, rate); ! problem.empty())
        return problem;
    if (std::find (rate.lengths.begin(), rate.lengths.end(), std::size_t { 0 }) != rate.lengths.end())
        return "Data.SamplingRate holds no value";
    const std::vector<std::size_t> start (rate.lengths.size() + 1, 0);
    const std::vector<std::size_t> count (rate.lengths.size() + 1, 1);
    if (const int status = nc_get_vara_uint (file.id(), rate.id, start.data(), count.data(), &layout.sampleRate); status != NC_NOERR)
        return readFailure ("Data.SamplingRate", status);
    // The consumer divides by the rate and keeps it in an int.
    constexpr auto maxRate = (unsigned int) std::numeric_limits<int>::max();
    if (layout.sampleRate == 0 || layout.sampleRate > maxRate)
        return "Data.SamplingRate is " + std::to_string (layout.sampleRate) + " Hz, not 1 to " + std::to_string (maxRate);
    return {};
}

std::string readShapes (const NetcdfDataset& file, DatasetLayout& layout)
{
    Variable& ir = layout.ir;
    if (auto problem = inquireVariable (file, "Data.IR", 3, irLayout, ir); ! problem.empty())
        return problem;
    if (ir.dimensions.size() != 3 || ir.dimensions[0] != layout.mDimension || ir.lengths[1] != 2 || ir.dimensions[2] != layout.nDimension)
        return notShaped ("Data.IR", irLayout);

    Variable& positions = layout.positions;
    if (auto problem = inquireVariable (file, "SourcePosition", 2, positionLayout, positions); ! problem.empty())
        return problem;
    if (positions.dimensions.size() != 2 || positions.dimensions[0] != layout.mDimension || positions.lengths[1] < 3)
        return notShaped ("SourcePosition", positionLayout);
    return {};
}

// Delays are optional: when the variable or its first dimension cannot be looked up they all
// stay 0. Once found, it has to be one pair for all measurements (first dimension "I" of
// length 1) or one pair per measurement (first dimension "M" of length M).
std::string readDelayLayout (const NetcdfDataset& file, DatasetLayout& layout)
{
    Variable& delays = layout.delays;
    if (file.findVariable ("Data.Delay", delays) != Lookup::found)
        return {};
    if (delays.dimensionCount != 2)
        return notShaped ("Data.Delay", delayLayout);
    int dimensions[2] = { -1, -1 };
    std::vector<char> names (nameBufferSize, '\0');
    if (nc_inq_vardimid (file.id(), delays.id, dimensions) != NC_NOERR
        || nc_inq_dimname (file.id(), dimensions[0], names.data()) != NC_NOERR)
        return {};

    const char* const firstName = names.data();
    if (! nameFits (names))
        return nameTooLong();
    if (auto problem = inquireVariable (file, "Data.Delay", 2, delayLayout, delays); ! problem.empty())
        return problem;
    if (delays.lengths[1] != 2)
        return notShaped ("Data.Delay", delayLayout);
    const bool onI = std::strcmp (firstName, "I") == 0;
    const bool onM = std::strcmp (firstName, "M") == 0;
    if (onI && delays.lengths[0] == 1)
        layout.delayKind = DelayKind::single;
    else if (onM && delays.lengths[0] == layout.m)
        layout.delayKind = DelayKind::perMeasurement;
    else if (onI || onM)
        return std::string ("Data.Delay's first dimension ") + firstName + " has length " + std::to_string (delays.lengths[0])
               + ", not " + std::to_string (onI ? std::size_t { 1 } : layout.m);
    else
        return "Data.Delay's first dimension must be I or M, not " + quotedExcerpt (firstName);
    return {};
}

// M and N are below 2^31 here, so the count of values fits 64 bits; its size in bytes is only
// computed once the count is known to be small enough not to wrap.
std::string checkMemoryBudget (const NetcdfDataset&, DatasetLayout& layout)
{
    const auto m = (std::uint64_t) layout.m;
    const std::uint64_t irValues = m * 2u * (std::uint64_t) layout.n;
    const bool tooMany = irValues > maxSetBytes / sizeof (float);
    const std::uint64_t setBytes = tooMany ? 0 : irValues * sizeof (float) + m * 3u * sizeof (float) + m * 2u * sizeof (int);
    if (tooMany || setBytes > maxSetBytes)
        return "Data.IR would need more than " + std::to_string (maxSetBytes >> 20) + " MiB of memory";
    return {};
}

std::string readResponses (const NetcdfDataset& file, const DatasetLayout& layout, Measurements& values)
{
    const std::size_t m = layout.m, n = layout.n;
    values.ir.resize (m * 2 * n);
    const std::size_t rowValues = 2 * n;
    const std::size_t rowsPerRead = (std::size_t) std::max<std::uint64_t> (1, maxValuesPerRead / rowValues);
    for (std::size_t first = 0; first < m; first += rowsPerRead)
    {
        const std::size_t start[3] = { first, 0, 0 };
        const std::size_t count[3] = { std::min (rowsPerRead, m - first), 2, n };
        if (const int status = nc_get_vara_float (file.id(), layout.ir.id, start, count, values.ir.data() + first * rowValues);
            status != NC_NOERR)
            return readFailure ("Data.IR", status);
    }
    return {};
}

std::string readPositions (const NetcdfDataset& file, const DatasetLayout& layout, Measurements& values)
{
    std::vector<float>* const columns[3] = { &values.azimuths, &values.elevations, &values.distances };
    for (std::size_t c = 0; c < 3; ++c)
    {
        columns[c]->resize (layout.m);
        const std::size_t start[2] = { 0, c };
        const std::size_t count[2] = { layout.m, 1 };
        if (const int status = nc_get_vara_float (file.id(), layout.positions.id, start, count, columns[c]->data()); status != NC_NOERR)
            return readFailure ("SourcePosition", status);
    }
    return {};
}

// A NaN or infinity would spread through the filters into the audio output.
std::string checkFinite (const NetcdfDataset&, const DatasetLayout&, Measurements& values)
{
    constexpr const char* notFinite = " holds values that are not finite numbers";
    if (! allFinite (values.ir))
        return std::string ("Data.IR") + notFinite;
    if (! allFinite (values.azimuths) || ! allFinite (values.elevations) || ! allFinite (values.distances))
        return std::string ("SourcePosition") + notFinite;
    return {};
}

// A single pair holds for every measurement, and counts as none where it is negative or beyond
// the response; per measurement only negative delays count as none.
std::string readDelays (const NetcdfDataset& file, const DatasetLayout& layout, Measurements& values)
{
    values.delays.assign (layout.m * 2, 0);
    if (layout.delayKind == DelayKind::single)
    {
        int pair[2] = {};
        if (const int status = nc_get_var_int (file.id(), layout.delays.id, pair); status != NC_NOERR)
            return readFailure ("Data.Delay", status);
        for (int& d : pair)
            if (d < 0 || (std::size_t) d > layout.n)
                d = 0;
        for (std::size_t i = 0; i < layout.m; ++i)
        {
            values.delays[2 * i] = pair[0];
            values.delays[2 * i + 1] = pair[1];
        }
    }
    else if (layout.delayKind == DelayKind::perMeasurement)
    {
        if (const int status = nc_get_var_int (file.id(), layout.delays.id, values.delays.data()); status != NC_NOERR)
            return readFailure ("Data.Delay", status);
        for (int& d : values.delays)
            d = std::max (d, 0);
    }
    return {};
}

// Responses louder than full scale are scaled down to it; azimuths run from 0 to 360.
void normalise (Measurements& values)
{
    float peak = 0.0f;
    for (const float v : values.ir)
        peak = std::max (peak, std::abs (v));
    if (peak > 1.0f)
        for (float& v : values.ir)
            v /= peak;

    for (float& a : values.azimuths)
        if (a < 0.0f)
            a += 360.0f;
}

// The whole read under the netCDF lock. Fills `set` only when every stage passed; returns why
// the file is refused, empty when it was accepted.
std::string readDataset (const std::string& path, HrirSet& set)
{
    NetcdfDataset file;
    if (auto problem = openNetcdf4 (file, path); ! problem.empty())
        return problem;

    DatasetLayout layout;
    for (const LayoutStage stage : { readDimensions, checkConventions, readSamplingRate, readShapes, readDelayLayout, checkMemoryBudget })
        if (auto problem = stage (file, layout); ! problem.empty())
            return problem;

    Measurements values;
    for (const ReadingStage stage : { readResponses, readPositions, checkFinite, readDelays })
        if (auto problem = stage (file, layout, values); ! problem.empty())
            return problem;
    normalise (values);

    if (! file.close())
        return "netCDF failed to close it";

    set.irLength = (int) layout.n;
    set.sampleRate = (int) layout.sampleRate;
    set.measurementCount = (int) layout.m;
    set.delays = std::move (values.delays);
    set.azimuths = std::move (values.azimuths);
    set.elevations = std::move (values.elevations);
    set.distances = std::move (values.distances);
    set.ir = std::move (values.ir);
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
    irLength = sampleRate = measurementCount = 0;
    // Swapping with empty vectors gives the memory back; clear() alone would keep it.
    std::vector<int>().swap (delays);
    std::vector<float>().swap (azimuths);
    std::vector<float>().swap (elevations);
    std::vector<float>().swap (distances);
    std::vector<float>().swap (ir);
}

HrirSet::Verdict HrirSet::readSofa (const juce::String& path)
{
    clear();
    Verdict verdict;
    try
    {
        const std::string reason = readFile (path.toStdString(), *this);
        verdict.accepted = reason.empty();
        verdict.refusalReason = juce::String::fromUTF8 (reason.data(), (int) reason.size());
    }
    catch (...)
    {
        // Out of memory: refused like any other file.
        verdict.refusalReason = "there is not enough memory to read it";
    }
    if (! verdict.accepted)
        clear();
    return verdict;
}
} // namespace orvalune
