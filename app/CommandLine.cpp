#include "app/CommandLine.h"

#include "app/LayoutNames.h"
#include "layouts/SpeakerLayout.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace orvalune
{
namespace
{
// Whole-string parses: "12abc", "" and out-of-range values are refused, not truncated.
std::optional<double> parseNumber (const juce::String& text)
{
    const std::string s = text.trim().toStdString();
    if (s.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod (s.c_str(), &end);
    if (errno != 0 || *end != '\0' || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<int> parseInteger (const juce::String& text)
{
    const std::string s = text.trim().toStdString();
    if (s.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol (s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return (int) value;
}

bool isFlag (const juce::String& name)
{
    return name == "--lfe-lowpass" || name == "--force" || name == "--quiet" || name == "--osc-all-interfaces" || name == "--status";
}

bool isValueOption (const juce::String& name)
{
    return juce::StringArray { "--layout", "--sofa", "--headphone-eq", "--variant", "--gain-db", "--solo", "--block", "--bits", "--rate",
                               "--yaw", "--pitch", "--roll", "--head-motion", "--target", "--name", "--osc-port" }.contains (name);
}

// Every other option sets up the renderer and means the same to both commands.
// A moving head has no place in filters exported for a fixed head.
const juce::StringArray renderOnlyOptions { "--solo", "--block", "--bits", "--head-motion" };
const juce::StringArray exportOnlyOptions { "--rate" };
const juce::StringArray sinkOnlyOptions { "--target", "--name", "--osc-port", "--osc-all-interfaces", "--status" };

juce::StringArray joined (juce::StringArray a, const juce::StringArray& b)
{
    a.addArray (b);
    return a;
}
} // namespace

CommandLine::CommandLine (const juce::StringArray& arguments)
{
    if (arguments.contains ("--help") || arguments.contains ("-h") || arguments[0] == "help")
        return;

    const juce::String name = arguments[0];
    juce::StringArray rest (arguments);
    rest.remove (0);

    if (name == "--version")
        command = Command::version;
    else if (name == "render")
        parseRender (rest);
    else if (name == "layouts")
    {
        command = Command::layouts;
        if (! rest.isEmpty())
            fail ("'layouts' takes no arguments");
    }
    else if (name == "sofa-info")
        parseSingleFile (rest, "sofa-info");
    else if (name == "eq-info")
        parseSingleFile (rest, "eq-info");
    else if (name == "demo")
        parseSingleFile (rest, "demo");
    else if (name == "export")
        parseExport (rest);
    else if (name == "sink")
        parseSink (rest);
    else
        fail ("unknown command '" + name + "'");

    if (outcome.failed())
        return;
    if (command == Command::version && ! rest.isEmpty())
        fail ("'--version' takes no arguments");
}

void CommandLine::parseSingleFile (const juce::StringArray& arguments, const juce::String& commandName)
{
    command = commandName == "demo" ? Command::demo : commandName == "eq-info" ? Command::eqInfo : Command::sofaInfo;
    if (arguments.size() != 1 || arguments[0].isEmpty())
        fail ("'" + commandName + "' takes exactly one file");
    else
        path = arguments[0];
}

bool CommandLine::parseOptions (const juce::StringArray& arguments, const juce::StringArray& refused,
                                const juce::String& commandName, juce::StringArray& files)
{
    bool optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const juce::String& argument = arguments[i];
        if (optionsEnded || ! argument.startsWith ("--"))
        {
            files.add (argument);
            continue;
        }
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        const bool hasInlineValue = argument.containsChar ('=');
        const juce::String name = hasInlineValue ? argument.upToFirstOccurrenceOf ("=", false, false) : argument;

        if (refused.contains (name))
        {
            fail (name + " is not an option of '" + commandName + "'");
            return false;
        }
        if (isFlag (name))
        {
            if (hasInlineValue)
            {
                fail (name + " takes no value");
                return false;
            }
            render.lfeLowpass |= name == "--lfe-lowpass";
            render.force |= name == "--force";
            render.quiet |= name == "--quiet";
            sinkOptions.oscAllInterfaces |= name == "--osc-all-interfaces";
            sinkOptions.statusOnly |= name == "--status";
            continue;
        }
        if (! isValueOption (name))
        {
            fail ("unknown option '" + name + "'");
            return false;
        }

        juce::String value;
        if (hasInlineValue)
            value = argument.fromFirstOccurrenceOf ("=", false, false);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
        {
            fail (name + " needs a value");
            return false;
        }

        if (! applyValueOption (name, value))
            return false;
    }

    if (render.variant.has_value() && render.sofaPath.isNotEmpty())
    {
        fail ("--variant chooses between the built-in responses; it cannot go with --sofa");
        return false;
    }
    if (headAngleGiven && headMotionGiven)
    {
        fail ("--head-motion gives the head's orientation for the whole render; it cannot go with --yaw, --pitch or --roll");
        return false;
    }
    if (! headMotionGiven)
        render.headMotion = HeadMotion (stillHead);
    return true;
}

void CommandLine::parseRender (const juce::StringArray& arguments)
{
    command = Command::render;
    juce::StringArray files;
    if (! parseOptions (arguments, joined (exportOnlyOptions, sinkOnlyOptions), "render", files))
        return;

    if (files.size() != 2)
        return fail ("'render' takes an input and an output file (" + juce::String (files.size()) + " given)");

    render.inputPath = files[0];
    render.outputPath = files[1];
}

void CommandLine::parseExport (const juce::StringArray& arguments)
{
    command = Command::exportFilters;
    juce::StringArray files;
    if (! parseOptions (arguments, joined (renderOnlyOptions, sinkOnlyOptions), "export", files))
        return;

    if (files.size() != 2 || (files[0] != "pipewire" && files[0] != "hesuvi"))
        return fail ("'export' takes a target, pipewire or hesuvi, and where to write (" + files.joinIntoString (" ") + " given)");
    if (files[1].isEmpty())
        return fail ("'export " + files[0] + "' needs a non-empty output name");

    exportOptions.target = files[0] == "pipewire" ? ExportOptions::Target::pipeWire : ExportOptions::Target::hesuvi;
    exportOptions.outputPath = files[1];
    exportOptions.render = render;
}

void CommandLine::parseSink (const juce::StringArray& arguments)
{
    command = Command::sink;
    juce::StringArray files;
    // A live sink has no file to replace, and its block size and rate are the graph's.
    if (! parseOptions (arguments, joined (joined (renderOnlyOptions, exportOnlyOptions), { "--force" }), "sink", files))
        return;
    if (! files.isEmpty())
        return fail ("'sink' takes no files (" + files.joinIntoString (" ") + " given)");
    if (sinkOptions.oscAllInterfaces && ! sinkOptions.oscPort)
        return fail ("--osc-all-interfaces needs --osc-port");
    sinkOptions.render = render;
}

bool CommandLine::applyHeadOption (const juce::String& name, const juce::String& value)
{
    if (name == "--head-motion")
    {
        const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        juce::String error;
        if (value.isEmpty() || ! file.existsAsFile())
            error = "no such file";
        else if (file.getSize() > 64 * 1024 * 1024)
            error = "larger than 64 MB";
        else
            HeadMotion::parse (file.loadFileAsString(), render.headMotion, error);
        if (error.isNotEmpty())
        {
            fail ("--head-motion " + value + ": " + error);
            return false;
        }
        headMotionGiven = true;
        return true;
    }

    const bool pitch = name == "--pitch";
    const double limit = pitch ? 90.0 : 180.0;
    const auto angle = parseNumber (value);
    if (! angle || *angle < -limit || *angle > limit)
    {
        fail (name + ": '" + value + "' is not an angle from -" + juce::String ((int) limit) + " to " + juce::String ((int) limit)
              + " degrees");
        return false;
    }
    (name == "--yaw" ? stillHead.yaw : pitch ? stillHead.pitch : stillHead.roll) = (float) *angle;
    headAngleGiven = true;
    return true;
}

bool CommandLine::applyValueOption (const juce::String& name, const juce::String& value)
{
    if (name == "--yaw" || name == "--pitch" || name == "--roll" || name == "--head-motion")
        return applyHeadOption (name, value);
    if (name == "--layout")
    {
        const int id = LayoutNames::resolve (value);
        if (id < 0)
        {
            fail ("--layout: unknown layout '" + value + "'; give an ID 0.." + juce::String (SpeakerLayout::count - 1)
                  + ", a name from 'orvalune layouts' or one of " + LayoutNames::shortNames().joinIntoString (", "));
            return false;
        }
        render.layoutId = id;
    }
    else if (name == "--sofa")
    {
        if (value.isEmpty())
        {
            fail ("--sofa needs a file name");
            return false;
        }
        render.sofaPath = value;
    }
    else if (name == "--headphone-eq")
    {
        if (value.isEmpty())
        {
            fail ("--headphone-eq needs a file name");
            return false;
        }
        render.headphoneEqPath = value;
    }
    else if (name == "--variant")
    {
        const auto variant = parseInteger (value);
        if (! variant || (*variant != 0 && *variant != 1))
        {
            fail ("--variant: '" + value + "' is not 0 or 1");
            return false;
        }
        render.variant = *variant;
    }
    else if (name == "--gain-db")
    {
        const auto gain = parseNumber (value);
        if (! gain || *gain < minGainDecibels || *gain > maxGainDecibels)
        {
            fail ("--gain-db: '" + value + "' is not a level from " + juce::String (minGainDecibels) + " to +"
                  + juce::String (maxGainDecibels) + " dB");
            return false;
        }
        render.gainDecibels = (float) *gain;
    }
    else if (name == "--solo")
    {
        render.soloChannels.clear();
        for (const auto& item : juce::StringArray::fromTokens (value, ",", ""))
        {
            const auto channel = parseInteger (item);
            if (! channel || *channel < 1 || *channel > SpeakerLayout::maxChannels)
            {
                fail ("--solo: '" + item + "' is not a channel number from 1 to " + juce::String (SpeakerLayout::maxChannels));
                return false;
            }
            render.soloChannels.push_back (*channel);
        }
    }
    else if (name == "--block")
    {
        const auto block = parseInteger (value);
        if (! block || *block < 1 || *block > maxBlockSize)
        {
            fail ("--block: '" + value + "' is not a block size from 1 to " + juce::String (maxBlockSize));
            return false;
        }
        render.blockSize = *block;
    }
    else if (name == "--rate")
    {
        const auto rate = parseInteger (value);
        if (! rate || *rate < minSampleRate || *rate > maxSampleRate)
        {
            fail ("--rate: '" + value + "' is not a sampling rate from " + juce::String (minSampleRate) + " to "
                  + juce::String (maxSampleRate) + " Hz");
            return false;
        }
        exportOptions.sampleRate = *rate;
    }
    else if (name == "--target" || name == "--name")
    {
        if (value.isEmpty() || value.containsAnyOf ("\"\\\n\r"))
        {
            fail (name + " needs a non-empty text without quotes, backslashes or line breaks");
            return false;
        }
        (name == "--target" ? sinkOptions.target : sinkOptions.description) = value;
    }
    else if (name == "--osc-port")
    {
        const auto port = parseInteger (value);
        if (! port || *port < 1 || *port > 65535)
        {
            fail ("--osc-port: '" + value + "' is not a UDP port from 1 to 65535");
            return false;
        }
        sinkOptions.oscPort = *port;
    }
    else if (name == "--bits")
    {
        using Format = RenderOptions::SampleFormat;
        if (value == "16")
            render.sampleFormat = Format::int16;
        else if (value == "24")
            render.sampleFormat = Format::int24;
        else if (value == "32f")
            render.sampleFormat = Format::float32;
        else
        {
            fail ("--bits: '" + value + "' is not 16, 24 or 32f");
            return false;
        }
    }
    return true;
}

void CommandLine::fail (const juce::String& message)
{
    outcome = Outcome::fail (ExitCode::usage, message);
}

juce::String CommandLine::usage()
{
    return juce::String (R"(orvalune: render multichannel loudspeaker mixes to binaural headphone audio

Usage:
  orvalune render INPUT OUTPUT [options]
                         render a WAV, AIFF or FLAC file to a two-channel WAV or FLAC file
                         (by OUTPUT's extension), time-aligned with INPUT and as long as INPUT
                         plus the filter tail
  orvalune layouts       list the input layouts: ID, name, channels, LFE channels
  orvalune sofa-info FILE
                         tell whether a SOFA file can be used, and what it holds
  orvalune eq-info FILE  tell whether a headphone correction (parametric-EQ text or WAV impulse
                         response) can be used, what it holds and its response at 48 kHz
  orvalune demo OUTPUT.wav
                         render a 7.1.4 demo mix with the built-in responses (overwrites OUTPUT)
  orvalune export pipewire OUTDIR [options]
                         write the renderer's responses as WAV files and a PipeWire filter-chain
                         configuration (orvalune-LAYOUT.conf) for a virtual binaural sink into the
                         new folder OUTDIR
  orvalune export hesuvi OUT.wav [options]
                         write the 7.1 responses as a HeSuVi 14-channel file
  orvalune sink [options]
                         a live PipeWire output device (media class Audio/Sink) that renders what
                         is played into it and sends the two ears to the default output, until
                         SIGINT or SIGTERM
  orvalune --help | --version

Render options:
  --layout L       the input layout: an ID 0..29, a name from 'orvalune layouts' or one of
                   )") + LayoutNames::shortNames().joinIntoString (", ") + R"(
                   (default: the automatic choice for the input's channel count)
  --sofa FILE      render with the responses of a SOFA file (SimpleFreeFieldHRIR) instead of
                   the built-in Neumann KU 100 responses
  --headphone-eq FILE
                   correct the headphones with a parametric EQ (text: "Preamp: -6 dB",
                   "Filter 1: ON PK Fc 105 Hz Gain -2.3 dB Q 0.7") or an impulse response
                   (.wav: mono for both ears, or stereo)
  --variant 0|1    built-in responses: 0 = mirror-exact left/right, 1 = as measured (default)
  --lfe-lowpass    low-pass the LFE channels
  --gain-db G      output gain, )" + juce::String ((int) minGainDecibels) + " to +" + juce::String ((int) maxGainDecibels)
           + R"( dB (default 0)
  --solo CH[,CH]   render only these channels (numbered from 1)
  --block N        processing block size, 1 to 8192 samples (default 512)
  --bits B         output samples: 16, 24 or 32f (default: the input's; FLAC holds 16 or 24)
  --yaw DEG, --pitch DEG, --roll DEG
                   the listener's head, turned for the whole render: yaw +30 is 30 degrees to
                   the left (-180..180), pitch +20 nose up (-90..90), roll +20 tilted towards the
                   right shoulder (-180..180); the speakers stay where they are in the room
  --head-motion FILE.csv
                   the head moving over time: rows of seconds,yaw,pitch,roll, linear between
                   rows and held after the last
  --force          replace OUTPUT if it exists
  --quiet          no progress bar, notes or summary; errors only

Export options: --layout (default 7.1), --sofa, --variant, --lfe-lowpass, --gain-db and the
other renderer options as for render, --force, --quiet, and
  --rate R         the sampling rate of the responses (default 48000; HeSuVi: 44100 or 48000;
                   the built-in responses exist for 44100, 48000, 88200, 96000 and 192000)
An export goes to a new folder or file; --force replaces an earlier export (a folder holding
only an export's files). Nothing is left half-written.

Sink options: --layout (default 7.1), --sofa, --headphone-eq, --variant, --lfe-lowpass,
--gain-db, --yaw, --pitch, --roll and --quiet as for render, and
  --target NODE    send the ears to this node (name or serial) instead of the default output
  --name TEXT      the device's description (default: Orvalune binaural, then the layout)
  --osc-port N     follow a head tracker sending OSC to this UDP port (loopback only unless
                   --osc-all-interfaces)
  --status         show what every running sink reports (node, layout, rate and quantum,
                   responses, EQ, head, clipped samples, xruns, CPU) and exit

Exit status: 0 done, 1 unusable input, SOFA or headphone EQ file, 2 usage error, 3 output not written
(it exists, it is the input, or writing failed), 4 no PipeWire to play to (sink; with --status:
no sink running). An existing OUTPUT is never touched unless the render succeeds.
)";
}
} // namespace orvalune
