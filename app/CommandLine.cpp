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
    return name == "--lfe-lowpass" || name == "--force" || name == "--quiet";
}

bool isValueOption (const juce::String& name)
{
    return juce::StringArray { "--layout", "--sofa", "--variant", "--gain-db", "--solo", "--block", "--bits" }.contains (name);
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
    else if (name == "demo")
        parseSingleFile (rest, "demo");
    else
        fail ("unknown command '" + name + "'");

    if (outcome.failed())
        return;
    if (command == Command::version && ! rest.isEmpty())
        fail ("'--version' takes no arguments");
}

void CommandLine::parseSingleFile (const juce::StringArray& arguments, const juce::String& commandName)
{
    command = commandName == "demo" ? Command::demo : Command::sofaInfo;
    if (arguments.size() != 1 || arguments[0].isEmpty())
        fail ("'" + commandName + "' takes exactly one file");
    else
        path = arguments[0];
}

void CommandLine::parseRender (const juce::StringArray& arguments)
{
    command = Command::render;
    juce::StringArray files;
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

        if (isFlag (name))
        {
            if (hasInlineValue)
                return fail (name + " takes no value");
            render.lfeLowpass |= name == "--lfe-lowpass";
            render.force |= name == "--force";
            render.quiet |= name == "--quiet";
            continue;
        }
        if (! isValueOption (name))
            return fail ("unknown option '" + name + "'");

        juce::String value;
        if (hasInlineValue)
            value = argument.fromFirstOccurrenceOf ("=", false, false);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            return fail (name + " needs a value");

        if (! applyValueOption (name, value))
            return;
    }

    if (files.size() != 2)
        return fail ("'render' takes an input and an output file (" + juce::String (files.size()) + " given)");
    if (render.variant.has_value() && render.sofaPath.isNotEmpty())
        return fail ("--variant chooses between the built-in responses; it cannot go with --sofa");

    render.inputPath = files[0];
    render.outputPath = files[1];
}

bool CommandLine::applyValueOption (const juce::String& name, const juce::String& value)
{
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
  orvalune demo OUTPUT.wav
                         render a 7.1.4 demo mix with the built-in responses (overwrites OUTPUT)
  orvalune --help | --version

Render options:
  --layout L       the input layout: an ID 0..29, a name from 'orvalune layouts' or one of
                   )") + LayoutNames::shortNames().joinIntoString (", ") + R"(
                   (default: the automatic choice for the input's channel count)
  --sofa FILE      render with the responses of a SOFA file (SimpleFreeFieldHRIR) instead of
                   the built-in Neumann KU 100 responses
  --variant 0|1    built-in responses: 0 = mirror-exact left/right, 1 = as measured (default)
  --lfe-lowpass    low-pass the LFE channels
  --gain-db G      output gain, )" + juce::String ((int) minGainDecibels) + " to +" + juce::String ((int) maxGainDecibels)
           + R"( dB (default 0)
  --solo CH[,CH]   render only these channels (numbered from 1)
  --block N        processing block size, 1 to 8192 samples (default 512)
  --bits B         output samples: 16, 24 or 32f (default: the input's; FLAC holds 16 or 24)
  --force          replace OUTPUT if it exists
  --quiet          no progress bar, notes or summary; errors only

Exit status: 0 done, 1 unusable input or SOFA file, 2 usage error, 3 output not written
(it exists, it is the input, or writing failed). An existing OUTPUT is never touched unless
the render succeeds.
)";
}
} // namespace orvalune
