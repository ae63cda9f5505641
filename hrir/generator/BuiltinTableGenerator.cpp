// orvalune_hrir_generator INPUT.sofa OUTPUT.cpp [--report]
//
// Turns a measured HRIR set (SOFA, SimpleFreeFieldHRIR, 48 kHz) into the source file that defines
// builtin::tableData: for every rate bucket, the measured set ("variant 1") and a mirror-exact set
// built from its left ear ("variant 0"), on the 74 grid directions, at the bucket's rate.
// The build runs it on every change of the input or of this program, so the output has to be a
// pure function of the input file: no timestamps, no paths, only plain double arithmetic.

#include "hrir/BuiltinHrirData.h"
#include "hrir/NetcdfDataset.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace orvalune;
using builtin::rowsPerTable;
using builtin::tapsPerRow;

constexpr const char* programName = "orvalune_hrir_generator";
constexpr int sourceRate = 48000;
constexpr double pi = 3.14159265358979323846;

// Azimuth 90, elevation 0: the source on the left, where the right ear is the far one.
constexpr int leftDirection = grid::ringBase[2] + 90 / grid::ringStepDegrees;

// The fade-out at the end of each response lasts about as long as 8 taps at 48 kHz.
constexpr int fadeTapsAt48k = 8;

bool fail (const std::string& message)
{
    std::fprintf (stderr, "%s: %s\n", programName, message.c_str());
    return false;
}

//==============================================================================
// Reading the SOFA file. Only what the tables need is checked; anything unexpected is refused
// rather than guessed at, since a wrong table would only show up as a wrong sound.

struct MeasuredSet
{
    int numMeasurements = 0;
    int length = 0;                 // taps per response
    std::vector<double> directions; // numMeasurements x 3: unit vectors x front, y left, z up
    std::vector<double> responses;  // numMeasurements x 2 receivers x length

    const double* response (int measurement, int receiver) const
    {
        return responses.data() + ((size_t) measurement * ear::count + (size_t) receiver) * (size_t) length;
    }
};

// Empty when the attribute is missing or not text.
std::string readTextAttribute (const NetcdfDataset& file, int varid, const char* name)
{
    std::string text;
    if (file.readText (varid, name, std::string::npos, text) != NetcdfDataset::Lookup::found)
        return {};
    return text;
}

// "degree, degree, metre" -> { "degree", "degree", "metre" }
std::vector<std::string> splitList (const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = text.find (',', start);
        const std::string item = text.substr (start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t first = item.find_first_not_of (" \t");
        items.push_back (first == std::string::npos ? std::string() : item.substr (first, item.find_last_not_of (" \t") - first + 1));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

// False if the file has no such variable or its shape cannot be read.
bool findVariable (const NetcdfDataset& file, const char* name, NetcdfDataset::Variable& variable)
{
    return file.findVariable (name, variable) == NetcdfDataset::Lookup::found && file.readShape (variable);
}

size_t elementCount (const std::vector<size_t>& shape)
{
    size_t count = 1;
    for (size_t length : shape)
        count *= length;
    return count;
}

// Every value of the variable, as doubles; false when netCDF cannot read them.
bool readValues (const NetcdfDataset& file, const NetcdfDataset::Variable& variable, std::vector<double>& values)
{
    values.resize (elementCount (variable.lengths));
    return values.empty() || nc_get_var_double (file.id(), variable.id, values.data()) == NC_NOERR;
}

// Every value of Data.SamplingRate must be the source rate.
bool checkSamplingRate (const NetcdfDataset& file, const std::string& where)
{
    NetcdfDataset::Variable rate;
    if (! findVariable (file, "Data.SamplingRate", rate))
        return fail (where + "no variable Data.SamplingRate");
    std::vector<double> rates;
    if (! readValues (file, rate, rates) || rates.empty())
        return fail (where + "cannot read Data.SamplingRate");
    const auto wrongRate = std::find_if (rates.begin(), rates.end(), [] (double value) { return value != (double) sourceRate; });
    if (wrongRate != rates.end())
    {
        char text[64];
        std::snprintf (text, sizeof text, "%g", *wrongRate);
        return fail (where + "Data.SamplingRate is " + text + " Hz, only 48000 Hz is read");
    }
    return true;
}

// The tables carry no separate delays, so a set that keeps part of its delay apart is refused.
bool checkNoDelay (const NetcdfDataset& file, const std::string& where)
{
    NetcdfDataset::Variable delay;
    if (! findVariable (file, "Data.Delay", delay))
        return true;
    std::vector<double> delays;
    if (! readValues (file, delay, delays))
        return fail (where + "cannot read Data.Delay");
    for (double value : delays)
        if (value != 0.0)
            return fail (where + "Data.Delay is not zero, which is not supported");
    return true;
}

// SourcePosition in spherical coordinates with angles in degrees, one row per measurement.
bool checkPositions (const NetcdfDataset& file, const std::string& where, const NetcdfDataset::Variable& ir,
                     NetcdfDataset::Variable& position)
{
    if (! findVariable (file, "SourcePosition", position))
        return fail (where + "no variable SourcePosition");
    if (position.lengths.size() != 2 || position.dimensions[0] != ir.dimensions[0] || position.lengths[1] != 3)
        return fail (where + "SourcePosition must have the shape (M, C = 3), with the M of Data.IR");

    const std::string positionType = readTextAttribute (file, position.id, "Type");
    if (positionType != "spherical")
        return fail (where + "SourcePosition:Type is \"" + positionType + "\", only \"spherical\" is read");

    // Units is a comma-separated list, one unit per coordinate: azimuth, elevation, radius.
    const std::string units = readTextAttribute (file, position.id, "Units");
    const std::vector<std::string> unitList = splitList (units);
    const auto isDegree = [] (const std::string& unit) { return unit == "degree" || unit == "degrees"; };
    if (unitList.size() < 2 || ! isDegree (unitList[0]) || ! isDegree (unitList[1]))
        return fail (where + "SourcePosition:Units is \"" + units + "\", angles must be in degrees");
    return true;
}

// Unit vectors of the spherical positions.
void setDirections (const std::vector<double>& positions, MeasuredSet& set)
{
    set.directions.resize ((size_t) set.numMeasurements * 3);
    for (size_t m = 0; m < (size_t) set.numMeasurements; ++m)
    {
        const double azimuth = positions[m * 3] * pi / 180.0;
        const double elevation = positions[m * 3 + 1] * pi / 180.0;
        set.directions[m * 3] = std::cos (elevation) * std::cos (azimuth);
        set.directions[m * 3 + 1] = std::cos (elevation) * std::sin (azimuth);
        set.directions[m * 3 + 2] = std::sin (elevation);
    }
}

bool readMeasuredSet (const char* path, MeasuredSet& set)
{
    const std::string where = std::string (path) + ": ";
    NetcdfDataset file;
    if (const int status = file.open (path); status != NC_NOERR)
        return fail (where + "cannot open as netCDF/SOFA (" + nc_strerror (status) + ")");

    const std::string conventions = readTextAttribute (file, NC_GLOBAL, "SOFAConventions");
    if (conventions != "SimpleFreeFieldHRIR")
        return fail (where + "SOFAConventions is \"" + conventions + "\", expected \"SimpleFreeFieldHRIR\"");

    NetcdfDataset::Variable ir, position;
    if (! findVariable (file, "Data.IR", ir))
        return fail (where + "no variable Data.IR");
    if (ir.lengths.size() != 3 || ir.lengths[1] != (size_t) ear::count || ir.lengths[0] == 0 || ir.lengths[2] == 0)
        return fail (where + "Data.IR must have the shape (M, R = 2, N) with M and N above 0");
    if (! checkPositions (file, where, ir, position) || ! checkSamplingRate (file, where) || ! checkNoDelay (file, where))
        return false;

    set.numMeasurements = (int) ir.lengths[0];
    set.length = (int) ir.lengths[2];
    if (! readValues (file, ir, set.responses))
        return fail (where + "cannot read Data.IR");

    std::vector<double> positions;
    if (! readValues (file, position, positions))
        return fail (where + "cannot read SourcePosition");
    setDirections (positions, set);
    return true;
}

//==============================================================================
// Responses on the grid, one block of rows per set, rows ordered as in a table.

struct RowBlock
{
    int length = 0; // taps per row
    std::vector<double> values; // rowsPerTable x length

    double* row (int r) { return values.data() + (size_t) r * (size_t) length; }
    const double* row (int r) const { return values.data() + (size_t) r * (size_t) length; }
};

int rowIndex (int earIndex, int direction)
{
    return earIndex * grid::numDirections + direction;
}

struct NearestMeasurements
{
    std::vector<int> indices;     // per grid direction
    double largestAngle = 0.0;    // degrees between a grid direction and its measurement
};

// The measurement nearest to each grid direction by great-circle angle; ties go to the
// lower measurement index so that the choice does not depend on anything but the file.
NearestMeasurements nearestMeasurements (const MeasuredSet& set)
{
    NearestMeasurements nearest;
    nearest.indices.assign ((size_t) grid::numDirections, 0);
    for (int d = 0; d < grid::numDirections; ++d)
    {
        const double azimuth = grid::azimuthOf (d) * pi / 180.0;
        const double elevation = grid::elevationOf (d) * pi / 180.0;
        const double target[3] = { std::cos (elevation) * std::cos (azimuth),
                                   std::cos (elevation) * std::sin (azimuth),
                                   std::sin (elevation) };
        double bestAngle = 4.0;
        for (int m = 0; m < set.numMeasurements; ++m)
        {
            const double* v = set.directions.data() + (size_t) m * 3;
            const double cross[3] = { target[1] * v[2] - target[2] * v[1],
                                      target[2] * v[0] - target[0] * v[2],
                                      target[0] * v[1] - target[1] * v[0] };
            const double dot = target[0] * v[0] + target[1] * v[1] + target[2] * v[2];
            // atan2 keeps its precision for nearly coincident directions, where acos (dot) does not.
            const double angle = std::atan2 (std::sqrt (cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]), dot);
            if (angle < bestAngle)
            {
                bestAngle = angle;
                nearest.indices[(size_t) d] = m;
            }
        }
        nearest.largestAngle = std::max (nearest.largestAngle, bestAngle * 180.0 / pi);
    }
    return nearest;
}

// The direction at the same elevation on the other side of the median plane.
int mirroredDirection (int direction)
{
    if (direction == grid::bottomPole || direction == grid::topPole)
        return direction;
    const int base = direction - (direction - 1) % grid::directionsPerRing;
    return base + (grid::directionsPerRing - (direction - base)) % grid::directionsPerRing;
}

// Variant 1 takes both receivers of the nearest measurement. Variant 0 takes only the left ear
// and reads the right ear of (a, e) from the left ear of (360 - a, e), which makes it mirror-exact.
RowBlock gridResponses (const MeasuredSet& set, const NearestMeasurements& nearest, int variant)
{
    RowBlock block;
    block.length = set.length;
    block.values.resize ((size_t) rowsPerTable * (size_t) set.length);
    for (int e = 0; e < ear::count; ++e)
    {
        for (int d = 0; d < grid::numDirections; ++d)
        {
            const bool mirrored = variant == 0 && e == ear::right;
            const int measurement = nearest.indices[(size_t) (mirrored ? mirroredDirection (d) : d)];
            const int receiver = variant == 0 ? ear::left : e;
            std::copy_n (set.response (measurement, receiver), set.length, block.row (rowIndex (e, d)));
        }
    }
    return block;
}

double rowEnergy (const double* row, int length)
{
    double energy = 0.0;
    for (int t = 0; t < length; ++t)
        energy += row[t] * row[t];
    return energy;
}

//==============================================================================
// Band-limited resampling with a Kaiser-windowed sinc, evaluated directly at every needed
// offset so that any rate ratio is exact. Times are in input (48 kHz) samples.

constexpr double designAttenuationDb = 110.0; // above the 100 dB needed: the Kaiser formulas are estimates
constexpr double transitionHz = 2000.0;

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; term > 1e-17 * sum; ++k)
    {
        const double factor = x / (2.0 * k);
        term *= factor * factor;
        sum += term;
    }
    return sum;
}

struct ResamplingKernel
{
    double passEdgeHz = 0.0;
    double stopEdgeHz = 0.0;
    double cutoff = 0.0;    // the -6 dB point, in cycles per input sample
    double halfWidth = 0.0; // zero for |t| >= halfWidth
    double beta = 0.0;
    double i0Beta = 1.0;

    double at (double t) const
    {
        if (std::abs (t) >= halfWidth)
            return 0.0;
        const double u = t / halfWidth;
        const double window = besselI0 (beta * std::sqrt (1.0 - u * u)) / i0Beta;
        const double x = 2.0 * cutoff * t;
        const double sinc = x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
        return 2.0 * cutoff * sinc * window;
    }
};

// The stop band starts at the lower of the two Nyquist frequencies: downwards it removes what
// would alias, upwards the images of the 48 kHz spectrum.
ResamplingKernel designKernel (int outputRate)
{
    ResamplingKernel kernel;
    kernel.stopEdgeHz = std::min (sourceRate, outputRate) / 2.0;
    kernel.passEdgeHz = kernel.stopEdgeHz - transitionHz;
    kernel.cutoff = (kernel.passEdgeHz + kernel.stopEdgeHz) / 2.0 / sourceRate;
    kernel.beta = 0.1102 * (designAttenuationDb - 8.7);
    kernel.i0Beta = besselI0 (kernel.beta);
    const double transitionRadians = 2.0 * pi * transitionHz / sourceRate;
    kernel.halfWidth = (designAttenuationDb - 7.95) / (2.285 * transitionRadians) / 2.0;
    return kernel;
}

// Output sample n sits at input time n * 48000 / rate. The output runs on until the kernel has
// left the input, so that the later alignment shift never pulls in missing samples.
RowBlock resample (const RowBlock& input, int outputRate, const ResamplingKernel& kernel)
{
    RowBlock output;
    output.length = (int) std::ceil ((input.length + kernel.halfWidth) * outputRate / sourceRate);
    output.values.assign ((size_t) rowsPerTable * (size_t) output.length, 0.0);

    std::vector<double> weights;
    for (int n = 0; n < output.length; ++n)
    {
        const double time = (double) ((int64_t) n * sourceRate) / outputRate;
        const int first = std::max (0, (int) std::floor (time - kernel.halfWidth) + 1);
        const int last = std::min (input.length - 1, (int) std::ceil (time + kernel.halfWidth) - 1);
        weights.clear();
        for (int k = first; k <= last; ++k)
            weights.push_back (kernel.at (time - k));

        for (int r = 0; r < rowsPerTable; ++r)
        {
            const double* in = input.row (r);
            double sum = 0.0;
            for (int k = first; k <= last; ++k)
                sum += in[k] * weights[(size_t) (k - first)];
            output.row (r)[n] = sum;
        }
    }
    return output;
}

struct KernelResponse
{
    double stopBandAttenuationDb = 0.0; // the smallest attenuation anywhere in the stop band
    double passBandDeviationDb = 0.0;   // the largest gain error in the pass band
};

// The kernel's continuous spectrum, approximated from 16 points per input sample, which places
// the approximation's own images beyond 384 kHz where the measurement stops. Every frequency from
// the stop edge up to there folds into some output band, so all of it is measured.
// The frequency step is 1/32 of a side lobe's width, so lobe peaks are not missed.
KernelResponse measureKernel (const ResamplingKernel& kernel)
{
    constexpr int pointsPerSample = 16;
    const int numPoints = (int) std::ceil (kernel.halfWidth * pointsPerSample);
    std::vector<double> h ((size_t) numPoints);
    for (int j = 0; j < numPoints; ++j)
        h[(size_t) j] = kernel.at ((double) j / pointsPerSample);

    const auto gainAt = [&] (double hz)
    {
        const double step = 2.0 * pi * hz / ((double) sourceRate * pointsPerSample);
        double sum = h[0];
        for (int j = 1; j < numPoints; ++j)
            sum += 2.0 * h[(size_t) j] * std::cos (step * j);
        return sum / pointsPerSample;
    };

    const double stepHz = (double) sourceRate / (2.0 * kernel.halfWidth) / 32.0;
    KernelResponse response;
    double worstStop = 0.0;
    for (double hz = kernel.stopEdgeHz; hz <= 8.0 * sourceRate; hz += stepHz)
        worstStop = std::max (worstStop, std::abs (gainAt (hz)));
    for (double hz = 0.0; hz <= kernel.passEdgeHz; hz += stepHz)
        response.passBandDeviationDb = std::max (response.passBandDeviationDb, std::abs (20.0 * std::log10 (std::abs (gainAt (hz)))));
    response.stopBandAttenuationDb = -20.0 * std::log10 (worstStop);
    return response;
}

//==============================================================================
// Alignment, length, fade and level.

int peakTap (const double* row, int length)
{
    int peak = 0;
    for (int t = 1; t < length; ++t)
        if (std::abs (row[t]) > std::abs (row[peak]))
            peak = t;
    return peak;
}

struct FinishedTable
{
    std::vector<float> values; // builtin::tableSize, laid out as rowOffset() says
    int shift = 0;             // taps removed from the front
};

// The common delay is removed so that the earliest peak of the table lands on tap 1 (tap 0 if
// there is nothing before it). Scaling by 48000 / rate keeps the spectrum's level: a response
// sampled twice as densely has twice the taps carrying the same waveform.
FinishedTable finishTable (const RowBlock& responses, int rate, int responseLength)
{
    int earliestPeak = responses.length;
    for (int r = 0; r < rowsPerTable; ++r)
        earliestPeak = std::min (earliestPeak, peakTap (responses.row (r), responses.length));

    FinishedTable table;
    table.shift = std::max (earliestPeak - 1, 0);
    table.values.assign ((size_t) builtin::tableSize, 0.0f);

    const int fadeLength = (fadeTapsAt48k * rate + sourceRate / 2) / sourceRate;
    const int fadeStart = responseLength - fadeLength;
    const double scale = (double) sourceRate / rate;

    for (int r = 0; r < rowsPerTable; ++r)
    {
        const double* in = responses.row (r);
        float* out = table.values.data() + (size_t) r * tapsPerRow;
        const int available = std::min (responseLength, responses.length - table.shift);
        for (int t = 0; t < available; ++t)
        {
            // A raised-cosine half period that would reach zero one tap past the end.
            const double fade = t < fadeStart ? 1.0 : 0.5 * (1.0 + std::cos (pi * (t - fadeStart + 1) / (fadeLength + 1)));
            out[t] = (float) (in[t + table.shift] * fade * scale);
        }
    }
    return table;
}

//==============================================================================
// Output.

// Exact hex-float literal of a float, written by hand so the text does not depend on the C
// library's printf: sign, "0x1." or "0x0." (subnormals), mantissa without trailing zeros, exponent.
bool appendHexFloat (std::string& out, float value)
{
    uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof bits);
    const uint32_t biasedExponent = (bits >> 23) & 0xffu;
    uint32_t mantissa = (bits & 0x7fffffu) << 1; // 24 bits, six hex digits
    if (biasedExponent == 0xffu)
        return false;

    if (bits >> 31)
        out += '-';
    if (biasedExponent == 0 && mantissa == 0)
    {
        out += "0x0p+0f";
        return true;
    }
    out += biasedExponent == 0 ? "0x0" : "0x1";
    if (mantissa != 0)
    {
        out += '.';
        static constexpr char digits[] = "0123456789abcdef";
        for (int shift = 20; mantissa != 0; shift -= 4)
        {
            out += digits[(mantissa >> shift) & 0xfu];
            mantissa &= (1u << shift) - 1u;
        }
    }
    const int exponent = biasedExponent == 0 ? -126 : (int) biasedExponent - 127;
    out += 'p';
    out += exponent < 0 ? '-' : '+';
    out += std::to_string (std::abs (exponent));
    out += 'f';
    return true;
}

// tables[bucket * numVariants + variant].
bool writeSource (const char* outputPath, const char* inputPath, const std::vector<FinishedTable>& tables)
{
    const std::string inputName = [&]
    {
        const std::string path (inputPath);
        const auto slash = path.find_last_of ("/\\");
        return slash == std::string::npos ? path : path.substr (slash + 1);
    }();

    std::string text;
    text += "// Generated by orvalune_hrir_generator from " + inputName + ". Do not edit.\n"
            "// Derived from the measurements in that file, under the same licence and attribution.\n\n"
            "#include \"hrir/BuiltinHrirData.h\"\n\n"
            "namespace orvalune\n{\nnamespace builtin\n{\n"
            "const float tableData[numRateBuckets][numVariants][rowsPerTable][tapsPerRow] = {\n";

    constexpr int valuesPerLine = 8;
    for (int b = 0; b < builtin::numRateBuckets; ++b)
    {
        text += "// " + std::to_string (builtin::bucketSampleRates[b]) + " Hz\n{\n";
        for (int v = 0; v < builtin::numVariants; ++v)
        {
            text += "// variant " + std::to_string (v) + "\n{\n";
            const float* values = tables[(size_t) (b * builtin::numVariants + v)].values.data();
            for (int r = 0; r < rowsPerTable; ++r)
            {
                const float* row = values + (size_t) r * tapsPerRow;
                // Trailing zeros are left to aggregate initialisation, which keeps the file small.
                int used = tapsPerRow;
                while (used > 0 && row[used - 1] == 0.0f && ! std::signbit (row[used - 1]))
                    --used;
                text += "{";
                for (int t = 0; t < used; ++t)
                {
                    text += t % valuesPerLine == 0 ? "\n" : " ";
                    if (! appendHexFloat (text, row[t]))
                        return fail ("non-finite value in bucket " + std::to_string (b) + ", variant " + std::to_string (v));
                    text += ',';
                }
                text += used > 0 ? "\n},\n" : "},\n";
            }
            text += "},\n";
        }
        text += "},\n";
    }
    text += "};\n} // namespace builtin\n} // namespace orvalune\n";

    std::FILE* file = std::fopen (outputPath, "wb");
    if (file == nullptr)
        return fail (std::string ("cannot write ") + outputPath);
    const bool written = std::fwrite (text.data(), 1, text.size(), file) == text.size();
    if (std::fclose (file) != 0 || ! written)
    {
        // A half-written file would look up to date to the build.
        std::remove (outputPath);
        return fail (std::string ("cannot write ") + outputPath);
    }
    return true;
}

//==============================================================================
// Report.

void printKernelReport (int rate, const ResamplingKernel& kernel)
{
    const KernelResponse response = measureKernel (kernel);
    std::printf ("resampler 48000 -> %d Hz: Kaiser-windowed sinc, beta %.3f, half-width %.2f input samples (%d taps),"
                 " pass band to %.0f Hz, stop band from %.0f Hz\n"
                 "  measured stop-band attenuation %.1f dB (up to 384 kHz), pass-band deviation %.1e dB\n",
                 rate, kernel.beta, kernel.halfWidth, 2 * (int) std::ceil (kernel.halfWidth) - 1,
                 kernel.passEdgeHz, kernel.stopEdgeHz, response.stopBandAttenuationDb, response.passBandDeviationDb);
}

void printTableReport (int bucket, int variant, const FinishedTable& table)
{
    const int rate = builtin::bucketSampleRates[bucket];
    double largest = 0.0, energy = 0.0;
    for (float value : table.values)
    {
        largest = std::max (largest, (double) std::abs (value));
        energy += (double) value * (double) value;
    }
    int earliestPeak = tapsPerRow, farEarPeak = 0;
    std::vector<double> row ((size_t) tapsPerRow);
    for (int r = 0; r < rowsPerTable; ++r)
    {
        std::copy_n (table.values.data() + (size_t) r * tapsPerRow, tapsPerRow, row.data());
        const int peak = peakTap (row.data(), tapsPerRow);
        earliestPeak = std::min (earliestPeak, peak);
        if (r == rowIndex (ear::right, leftDirection))
            farEarPeak = peak;
    }
    std::printf ("%6d %7d %6d %7.4f %9.4f %11.2f %12d %13d %5d\n", rate, variant, builtin::bucketResponseLengths[bucket],
                 largest, energy, energy * rate / sourceRate, farEarPeak, earliestPeak, table.shift);
}
} // namespace

int main (int argc, char** argv)
{
    const bool report = argc == 4 && std::strcmp (argv[3], "--report") == 0;
    if (argc != 3 && ! report)
    {
        std::fprintf (stderr, "usage: %s INPUT.sofa OUTPUT.cpp [--report]\n", programName);
        return 2;
    }

    MeasuredSet measured;
    if (! readMeasuredSet (argv[1], measured))
        return 1;

    const NearestMeasurements nearest = nearestMeasurements (measured);

    // Receiver 0 is taken as the left ear. Some files' ReceiverPosition disagrees with their data,
    // so the data decide: a source on the left must be louder at receiver 0.
    const int leftSource = nearest.indices[leftDirection];
    if (rowEnergy (measured.response (leftSource, 0), measured.length) <= rowEnergy (measured.response (leftSource, 1), measured.length))
    {
        fail (std::string (argv[1]) + ": receiver 0 is not the louder one for a source on the left, so it is not the left ear");
        return 1;
    }

    const RowBlock gridSets[builtin::numVariants] = { gridResponses (measured, nearest, 0), gridResponses (measured, nearest, 1) };

    std::vector<FinishedTable> tables;
    for (int b = 0; b < builtin::numRateBuckets; ++b)
    {
        const int rate = builtin::bucketSampleRates[b];
        for (const RowBlock& atSourceRate : gridSets)
            tables.push_back (finishTable (rate == sourceRate ? atSourceRate : resample (atSourceRate, rate, designKernel (rate)),
                                           rate, builtin::bucketResponseLengths[b]));
    }

    if (! writeSource (argv[2], argv[1], tables))
        return 1;

    if (report)
    {
        std::printf ("%s: %d measurements of %d taps; largest angle between a grid direction and its measurement %.2f degrees\n",
                     argv[1], measured.numMeasurements, measured.length, nearest.largestAngle);
        for (int rate : builtin::bucketSampleRates)
            if (rate != sourceRate)
                printKernelReport (rate, designKernel (rate));
        std::printf ("\n  rate variant length largest    energy energy*r/48k far-ear-peak earliest-peak shift\n");
        for (int b = 0; b < builtin::numRateBuckets; ++b)
            for (int v = 0; v < builtin::numVariants; ++v)
                printTableReport (b, v, tables[(size_t) (b * builtin::numVariants + v)]);
    }
    return 0;
}
