#include "app/SofaInspector.h"

#include "dsp/FilterBankBuilder.h"

#include <netcdf.h>

#include <algorithm>

namespace orvalune
{
namespace
{
constexpr const char* acceptedConvention = "SimpleFreeFieldHRIR";
constexpr size_t maxAttributeLength = 500;

// An open netCDF dataset, closed on every way out of the diagnosis.
struct Dataset
{
    explicit Dataset (const juce::File& file) : status (nc_open (file.getFullPathName().toRawUTF8(), NC_NOWRITE, &id)) {}
    ~Dataset()
    {
        if (status == NC_NOERR)
            nc_close (id);
    }

    // The global text attribute, or a description of why it cannot be used.
    juce::String checkText (const char* name, juce::String& value) const
    {
        size_t length = 0;
        nc_type type = NC_NAT;
        if (nc_inq_atttype (id, NC_GLOBAL, name, &type) != NC_NOERR || nc_inq_attlen (id, NC_GLOBAL, name, &length) != NC_NOERR)
            return juce::String ("the global attribute ") + name + " is missing";
        if (type != NC_CHAR)
            return juce::String ("the global attribute ") + name + " is not text";
        if (length > maxAttributeLength)
            return juce::String ("the global attribute ") + name + " is longer than 500 characters";
        std::string text (length, '\0');
        if (nc_get_att_text (id, NC_GLOBAL, name, text.data()) != NC_NOERR)
            return juce::String ("the global attribute ") + name + " cannot be read";
        value = juce::String (text.c_str());
        return {};
    }

    // Dimension lengths of a variable, empty when it is missing.
    std::vector<std::pair<juce::String, size_t>> shapeOf (const char* name) const
    {
        int variable = -1, count = 0;
        if (nc_inq_varid (id, name, &variable) != NC_NOERR || nc_inq_varndims (id, variable, &count) != NC_NOERR)
            return {};
        std::vector<int> dimensions ((size_t) std::max (count, 0));
        if (count > 0 && nc_inq_vardimid (id, variable, dimensions.data()) != NC_NOERR)
            return {};
        std::vector<std::pair<juce::String, size_t>> shape;
        for (int dimension : dimensions)
        {
            char dimensionName[NC_MAX_NAME + 1] = {};
            size_t length = 0;
            nc_inq_dim (id, dimension, dimensionName, &length);
            shape.emplace_back (dimensionName, length);
        }
        return shape;
    }

    int status;
    int id = -1;
};

juce::String range (const std::vector<float>& values, const juce::String& unit)
{
    const auto [low, high] = std::minmax_element (values.begin(), values.end());
    return (*low == *high ? juce::String (*low, 1) : juce::String (*low, 1) + " to " + juce::String (*high, 1)) + " " + unit;
}
} // namespace

SofaInspector::SofaInspector (const juce::File& file)
{
    if (set.readSofa (file.getFullPathName()) != 0)
        refusalReason = diagnose (file);
}

juce::String SofaInspector::diagnose (const juce::File& file)
{
    if (file.isDirectory())
        return "it is a directory";
    if (! file.existsAsFile())
        return "no such file";

    const Dataset data (file);
    if (data.status != NC_NOERR)
        return juce::String ("it is not a netCDF-4 (HDF5) file: ") + nc_strerror (data.status);

    size_t m = 0, n = 0;
    bool hasM = false, hasN = false;
    int numDimensions = 0;
    nc_inq_dimids (data.id, &numDimensions, nullptr, 0);
    std::vector<int> dimensions ((size_t) std::max (numDimensions, 0));
    if (numDimensions > 0)
        nc_inq_dimids (data.id, &numDimensions, dimensions.data(), 0);
    for (int dimension : dimensions)
    {
        char name[NC_MAX_NAME + 1] = {};
        size_t length = 0;
        if (nc_inq_dim (data.id, dimension, name, &length) != NC_NOERR)
            continue;
        if (name[0] == 'M')
            hasM = true, m = length;
        if (name[0] == 'N')
            hasN = true, n = length;
    }
    if (! hasM || ! hasN)
        return juce::String ("it has no ") + (hasM ? "N (samples)" : "M (measurements)") + " dimension";
    if (m == 0 || n == 0)
        return juce::String ("it holds no ") + (m == 0 ? "measurements (M = 0)" : "samples (N = 0)");

    juce::String text;
    if (const auto problem = data.checkText ("Conventions", text); problem.isNotEmpty())
        return problem;
    if (! text.startsWith ("SOFA"))
        return "its Conventions attribute is \"" + text + "\", not \"SOFA\"";
    if (const auto problem = data.checkText ("SOFAConventions", text); problem.isNotEmpty())
        return problem;
    if (! juce::String (acceptedConvention).startsWith (text))
        return "its convention is \"" + text + "\"; only " + acceptedConvention + " is read";

    int rateVariable = -1;
    if (nc_inq_varid (data.id, "Data.SamplingRate", &rateVariable) != NC_NOERR)
        return "the variable Data.SamplingRate is missing";

    const auto ir = data.shapeOf ("Data.IR");
    if (ir.size() != 3 || ir[0].first[0] != 'M' || ir[1].second != 2 || ir[2].first[0] != 'N')
        return "the variable Data.IR is missing or not measurements x 2 ears x samples";

    const auto positions = data.shapeOf ("SourcePosition");
    if (positions.size() != 2 || positions[0].first[0] != 'M' || positions[1].second < 3)
        return "the variable SourcePosition is missing or not measurements x 3 coordinates";

    const auto delay = data.shapeOf ("Data.Delay");
    if (! delay.empty())
    {
        const bool single = delay[0].first == "I" && delay[0].second == 1;
        const bool perMeasurement = delay[0].first == "M";
        if (delay.size() != 2 || delay[1].second != 2 || ! (single || perMeasurement))
            return "the variable Data.Delay is neither one (left, right) pair (I x R) nor one per measurement (M x R)";
    }

    return "its values cannot be used (a sampling rate of 0, samples or positions that are not finite numbers, "
           "or more than 1 GB of responses)";
}

juce::StringArray SofaInspector::describe() const
{
    juce::StringArray lines;
    const int m = set.measurementCount;
    lines.add ("measurements (M):  " + juce::String (m));
    lines.add ("samples (N):       " + juce::String (set.irLength)
               + (set.irLength > FilterBankBuilder::maxTaps ? " (renders use the first " + juce::String (FilterBankBuilder::maxTaps) + ")"
                                                            : juce::String()));
    lines.add ("sampling rate:     " + juce::String (set.sampleRate) + " Hz");

    const auto [lowDelay, highDelay] = std::minmax_element (set.delays.begin(), set.delays.end());
    juce::String delays;
    if (*highDelay == 0)
        delays = "none";
    else
    {
        bool uniform = true;
        for (int i = 0; i < m; ++i)
            uniform &= set.delays[(size_t) (2 * i)] == set.delays[0] && set.delays[(size_t) (2 * i + 1)] == set.delays[1];
        delays = uniform ? "left " + juce::String (set.delays[0]) + ", right " + juce::String (set.delays[1]) + " samples for every measurement"
                         : juce::String (*lowDelay) + " to " + juce::String (*highDelay) + " samples, per measurement";
    }
    lines.add ("delays:            " + delays);
    lines.add ("azimuth:           " + range (set.azimuths, "degrees (counter-clockwise, 90 = left)"));
    lines.add ("elevation:         " + range (set.elevations, "degrees"));
    lines.add ("distance:          " + range (set.distances, "m"));
    return lines;
}
} // namespace orvalune
