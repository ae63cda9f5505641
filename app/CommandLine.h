#pragma once

#include "app/ExitCode.h"
#include "app/HeadMotion.h"
#include "dsp/Partitioning.h"
#include "layouts/SpeakerLayout.h"
#include "processor/GainParameter.h"

#include <optional>
#include <vector>

namespace orvalune
{
// What `orvalune render` was asked to do, checked for form and range; whether it suits the
// input file is for the render to decide.
struct RenderOptions
{
    enum class SampleFormat
    {
        int16,
        int24,
        float32
    };

    juce::String inputPath;
    juce::String outputPath;
    std::optional<int> layoutId;            // none: the automatic choice for the input's channel count
    juce::String sofaPath;                  // empty: the built-in responses
    juce::String headphoneEqPath;           // empty: no headphone correction
    std::optional<int> variant;             // of the built-in responses; none: the processor's default
    bool lfeLowpass = false;
    float gainDecibels = 0.0f;
    std::vector<int> soloChannels;          // 1-based, as the user numbers channels
    int blockSize = 512;
    std::optional<SampleFormat> sampleFormat; // none: follow the input
    bool force = false;
    bool quiet = false;
    // The listener's head: straight ahead unless --yaw, --pitch, --roll or --head-motion say otherwise.
    HeadMotion headMotion;
};

// What `orvalune export` was asked to do. The renderer is set up from `render` exactly as
// `orvalune render` sets it up; its input and output paths, solo, block size and sample format
// stay unused.
struct ExportOptions
{
    enum class Target
    {
        pipeWire,
        hesuvi
    };

    static constexpr int defaultSampleRate = 48000;
    static constexpr int defaultLayoutId = SpeakerLayout::surround71; // the format both targets are most used with

    Target target = Target::pipeWire;
    juce::String outputPath; // a folder for PipeWire, a .wav file for HeSuVi
    int sampleRate = defaultSampleRate;
    RenderOptions render;
};

// What `orvalune sink` was asked to do. The renderer is set up from `render` as `orvalune
// render` sets it up, at the graph's rate, for `render.layoutId` or else defaultLayoutId; the
// head starts where --yaw, --pitch and --roll put it.
struct SinkOptions
{
    static constexpr int defaultLayoutId = SpeakerLayout::surround71;

    juce::String target;             // node name or serial of the output; empty: the default sink
    juce::String description;        // empty: "Orvalune binaural (LAYOUT)"
    std::optional<int> oscPort;      // none: no OSC head tracking
    bool oscAllInterfaces = false;
    bool statusOnly = false;         // --status: show the running sinks' status instead
    RenderOptions render;
};

// Parses the arguments that follow the program name.
class CommandLine
{
public:
    enum class Command
    {
        help,
        version,
        render,
        layouts,
        sofaInfo,
        eqInfo,
        demo,
        exportFilters,
        sink
    };

    static constexpr float minGainDecibels = orvalune::GainParameter::minDecibels;
    static constexpr float maxGainDecibels = orvalune::GainParameter::maxDecibels;
    static constexpr int maxBlockSize = orvalune::maxBlockSize;
    static constexpr int minSampleRate = 8000;
    static constexpr int maxSampleRate = 384000;

    explicit CommandLine (const juce::StringArray& arguments);

    // A failed outcome carries the usage error to show.
    const Outcome& getOutcome() const noexcept { return outcome; }
    Command getCommand() const noexcept { return command; }
    const RenderOptions& getRenderOptions() const noexcept { return render; }
    // `render` inside them holds the renderer options of an export.
    const ExportOptions& getExportOptions() const noexcept { return exportOptions; }
    const SinkOptions& getSinkOptions() const noexcept { return sinkOptions; }
    // The file of `sofa-info`, `eq-info` and `demo`.
    const juce::String& getPath() const noexcept { return path; }

    static juce::String usage();

private:
    void parseRender (const juce::StringArray& arguments);
    void parseExport (const juce::StringArray& arguments);
    void parseSink (const juce::StringArray& arguments);
    // Applies the options of `orvalune render` and collects the other arguments into `files`;
    // `refused` are options of the other command. False (with `outcome` set) on a bad option.
    bool parseOptions (const juce::StringArray& arguments, const juce::StringArray& refused, const juce::String& commandName,
                       juce::StringArray& files);
    // Applies one option that takes a value; false (with `outcome` set) when the value is bad.
    bool applyValueOption (const juce::String& name, const juce::String& value);
    void parseSingleFile (const juce::StringArray& arguments, const juce::String& commandName);
    bool applyHeadOption (const juce::String& name, const juce::String& value);
    void fail (const juce::String& message);

    Command command = Command::help;
    RenderOptions render;
    ExportOptions exportOptions;
    SinkOptions sinkOptions;
    juce::String path;
    Outcome outcome;
    HeadOrientation stillHead;
    bool headAngleGiven = false, headMotionGiven = false;
};
} // namespace orvalune
