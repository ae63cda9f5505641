// Writes a synthetic SimpleFreeFieldHRIR SOFA file for benchmarks: one measurement per
// direction of the 74-direction virtual speaker grid, each ear a burst of exponentially
// decaying noise (60 dB down at the last tap), long enough to exercise the longest filters.
//
//   orvalune_synthetic_sofa OUTPUT.sofa [TAPS=51200] [RATE=48000]
//
// The file carries the attributes and variables of a standard SOFA 1.0 file, so that other
// SOFA readers accept it too. netCDF writes it directly: a CDL text of this size is too slow.

#include "grid/VirtualSpeakerGrid.h"

#include <netcdf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{
int check (int status, const char* what)
{
    if (status != NC_NOERR)
    {
        std::fprintf (stderr, "orvalune_synthetic_sofa: %s: %s\n", what, nc_strerror (status));
        std::exit (1);
    }
    return status;
}

void putText (int ncid, int variable, const char* name, const std::string& value)
{
    check (nc_put_att_text (ncid, variable, name, value.size(), value.c_str()), name);
}

int defineVariable (int ncid, const char* name, std::vector<int> dimensions, const char* type = nullptr,
                    const char* units = nullptr)
{
    int id = -1;
    check (nc_def_var (ncid, name, NC_DOUBLE, (int) dimensions.size(), dimensions.data(), &id), name);
    if (type != nullptr)
        putText (ncid, id, "Type", type);
    if (units != nullptr)
        putText (ncid, id, "Units", units);
    return id;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2 || argc > 4)
    {
        std::fprintf (stderr, "usage: orvalune_synthetic_sofa OUTPUT.sofa [TAPS=51200] [RATE=48000]\n");
        return 2;
    }
    const size_t taps = argc > 2 ? std::strtoul (argv[2], nullptr, 10) : 51200;
    const double rate = argc > 3 ? std::strtod (argv[3], nullptr) : 48000.0;
    const size_t measurements = orvalune::grid::numDirections;
    if (taps == 0 || rate <= 0.0)
    {
        std::fprintf (stderr, "orvalune_synthetic_sofa: TAPS and RATE must be positive\n");
        return 2;
    }

    int ncid = -1;
    check (nc_create (argv[1], NC_NETCDF4 | NC_CLOBBER, &ncid), argv[1]);

    const std::pair<const char*, std::string> attributes[] = {
        { "Conventions", "SOFA" },
        { "Version", "1.0" },
        { "SOFAConventions", "SimpleFreeFieldHRIR" },
        { "SOFAConventionsVersion", "1.0" },
        { "APIName", "orvalune_synthetic_sofa" },
        { "APIVersion", "1.0" },
        { "ApplicationName", "orvalune benchmarks" },
        { "ApplicationVersion", "1.0" },
        { "AuthorContact", "none" },
        { "Comment", "Synthetic responses: exponentially decaying noise, for benchmarks only" },
        { "DataType", "FIR" },
        { "History", "Generated" },
        { "License", "No license provided, ask the author for permission" },
        { "Organization", "none" },
        { "References", "none" },
        { "RoomType", "free field" },
        { "Origin", "none" },
        { "DateCreated", "2024-01-01 00:00:00" },
        { "DateModified", "2024-01-01 00:00:00" },
        { "Title", "Synthetic HRIR" },
        { "DatabaseName", "synthetic" },
        { "ListenerShortName", "synthetic" },
    };
    for (const auto& [name, value] : attributes)
        putText (ncid, NC_GLOBAL, name, value);

    int I, C, R, E, N, M;
    check (nc_def_dim (ncid, "I", 1, &I), "I");
    check (nc_def_dim (ncid, "C", 3, &C), "C");
    check (nc_def_dim (ncid, "R", 2, &R), "R");
    check (nc_def_dim (ncid, "E", 1, &E), "E");
    check (nc_def_dim (ncid, "N", taps, &N), "N");
    check (nc_def_dim (ncid, "M", measurements, &M), "M");

    const int listenerPosition = defineVariable (ncid, "ListenerPosition", { I, C }, "cartesian", "metre");
    const int receiverPosition = defineVariable (ncid, "ReceiverPosition", { R, C, I }, "cartesian", "metre");
    const int sourcePosition = defineVariable (ncid, "SourcePosition", { M, C }, "spherical", "degree, degree, metre");
    const int emitterPosition = defineVariable (ncid, "EmitterPosition", { E, C, I }, "cartesian", "metre");
    const int listenerUp = defineVariable (ncid, "ListenerUp", { I, C });
    const int listenerView = defineVariable (ncid, "ListenerView", { I, C }, "cartesian", "metre");
    const int ir = defineVariable (ncid, "Data.IR", { M, R, N });
    const int samplingRate = defineVariable (ncid, "Data.SamplingRate", { I }, nullptr, "hertz");
    const int delay = defineVariable (ncid, "Data.Delay", { I, R });
    check (nc_enddef (ncid), "enddef");

    const double origin[3] = { 0.0, 0.0, 0.0 };
    const double ears[6] = { 0.0, 0.09, 0.0, 0.0, -0.09, 0.0 }; // [R][C][I]: left (+y), then right
    const double up[3] = { 0.0, 0.0, 1.0 };
    const double view[3] = { 1.0, 0.0, 0.0 };
    const double delays[2] = { 0.0, 0.0 };
    check (nc_put_var_double (ncid, listenerPosition, origin), "ListenerPosition");
    check (nc_put_var_double (ncid, receiverPosition, ears), "ReceiverPosition");
    check (nc_put_var_double (ncid, emitterPosition, origin), "EmitterPosition");
    check (nc_put_var_double (ncid, listenerUp, up), "ListenerUp");
    check (nc_put_var_double (ncid, listenerView, view), "ListenerView");
    check (nc_put_var_double (ncid, samplingRate, &rate), "Data.SamplingRate");
    check (nc_put_var_double (ncid, delay, delays), "Data.Delay");

    std::vector<double> positions;
    for (size_t m = 0; m < measurements; ++m)
    {
        const int direction = (int) m;
        positions.insert (positions.end(), { (double) orvalune::grid::azimuthOf (direction),
                                             (double) orvalune::grid::elevationOf (direction), 1.2 });
    }
    check (nc_put_var_double (ncid, sourcePosition, positions.data()), "SourcePosition");

    // One measurement at a time keeps the writer's memory at a few hundred kilobytes. Each
    // response is scaled to unit energy, like a real HRIR, so renders keep a sensible level.
    const double decayPerTap = std::log (1000.0) / (double) taps;
    std::mt19937 generator (2024);
    std::uniform_real_distribution<double> noise (-0.5, 0.5);
    std::vector<double> responses (2 * taps);
    for (size_t m = 0; m < measurements; ++m)
    {
        for (size_t ear = 0; ear < 2; ++ear)
        {
            double* response = responses.data() + ear * taps;
            double energy = 0.0;
            for (size_t n = 0; n < taps; ++n)
            {
                response[n] = std::exp (-decayPerTap * (double) n) * noise (generator);
                energy += response[n] * response[n];
            }
            for (size_t n = 0; n < taps; ++n)
                response[n] /= std::sqrt (energy);
        }
        const size_t start[3] = { m, 0, 0 };
        const size_t count[3] = { 1, 2, taps };
        check (nc_put_vara_double (ncid, ir, start, count, responses.data()), "Data.IR");
    }

    check (nc_close (ncid), argv[1]);
    return 0;
}
