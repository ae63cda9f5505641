#include "app/SinkCommand.h"

#include "app/PipeWireFilterChain.h"
#include "app/RendererSetup.h"

#include <csignal>
#include <cstdlib>
#include <iostream>

#include <unistd.h>

namespace orvalune
{
namespace
{
// PipeWire's graph runs at 48 kHz unless a device asks otherwise; any other rate is followed
// once the first block shows it.
constexpr double expectedGraphRate = 48000.0;

juce::String describeHead (const HeadOrientation& head)
{
    return "yaw " + juce::String (head.yaw, 1) + ", pitch " + juce::String (head.pitch, 1) + ", roll " + juce::String (head.roll, 1);
}
} // namespace

SinkCommand::SinkCommand (SinkOptions optionsToUse) : options (std::move (optionsToUse))
{
    layoutId = options.render.layoutId.value_or (SinkOptions::defaultLayoutId);
}

Outcome SinkCommand::run()
{
    if (options.statusOnly)
        return showStatus();

    // Before any thread starts, so that every thread inherits the mask: the signals then reach
    // only PipeWire's main loop, which stops the sink in order. A shell starting the sink in the
    // background has set SIGINT to be ignored, which would discard it before the loop sees it.
    std::signal (SIGINT, SIG_DFL);
    std::signal (SIGTERM, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset (&stopSignals);
    sigaddset (&stopSignals, SIGINT);
    sigaddset (&stopSignals, SIGTERM);
    pthread_sigmask (SIG_BLOCK, &stopSignals, nullptr);

    if (const auto outcome = setUp(); outcome.failed())
        return outcome;
    openOsc();

    PipeWireSink::Properties properties;
    properties.nodeName = "orvalune-sink-" + PipeWireFilterChain::layoutTag (layoutId);
    properties.description = options.description.isNotEmpty() ? options.description : PipeWireFilterChain::sinkDescription (layoutId);
    properties.target = options.target;
    properties.positions = PipeWireFilterChain::positionsOf (layoutId);
    properties.latency = renderer->getProcessor().getLatencySamples();

    nodeName = properties.nodeName;
    description = properties.description;
    note ("\"" + description + "\" (node " + nodeName + "): " + describe());
    if (const auto folder = statusFolder(); folder != juce::File() && folder.createDirectory())
        statusFile = folder.getChildFile ("sink-" + juce::String (getpid()) + ".status");

    sink = std::make_unique<PipeWireSink> (*renderer, properties, [this] (const juce::String& message) { note (message); });
    const Outcome outcome = sink->run ([this] { tick(); });

    renderer->getProcessor().getHeadTracking().setOsc (false, options.oscPort.value_or (0), true);
    if (! outcome.failed())
        note ("stopped after " + describeActivity (renderer->getCounters()));
    statusFile.deleteFile();
    sink.reset();
    return outcome;
}

Outcome SinkCommand::setUp()
{
    OfflineRenderer::Options settings;
    const auto noteFunction = [this] (const juce::String& message) { note (message); };
    if (const auto outcome = RendererSetup::settingsFor (options.render, layoutId, expectedGraphRate, noteFunction, settings);
        outcome.failed())
        return outcome;
    renderer = std::make_unique<LiveRenderer> (settings);
    return RendererSetup::checkSetUp (options.render, renderer->getProcessor(), renderer->setUp(), noteFunction);
}

void SinkCommand::openOsc()
{
    if (! options.oscPort)
        return;
    using Status = OscHeadTrackingReceiver::Status;
    const Status status = renderer->getProcessor().getHeadTracking().setOsc (true, *options.oscPort, ! options.oscAllInterfaces);
    if (status != Status::listening)
        note ("OSC port " + juce::String (*options.oscPort) + (status == Status::portInUse ? " is in use" : " cannot be opened")
              + ": the sink runs without OSC head tracking");
}

void SinkCommand::tick()
{
    if (renderer->prepareForGraphRate())
        note ("the graph now runs at " + juce::String (renderer->getCounters().graphRate) + " Hz: filters made for it");

    const auto counters = renderer->getCounters();
    if (counters.quantum != reported.quantum || counters.graphRate != reported.graphRate
        || counters.clippedSamples != reported.clippedSamples)
    {
        reported = counters;
        note (describeActivity (counters));
    }
    if (juce::Time::getMillisecondCounter() - lastStatusWrite >= 1000)
        writeStatus();
}

juce::File SinkCommand::statusFolder()
{
    const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
    if (runtime == nullptr || ! juce::File::isAbsolutePath (runtime))
        return {};
    return juce::File (runtime).getChildFile ("orvalune");
}

void SinkCommand::writeStatus()
{
    lastStatusWrite = juce::Time::getMillisecondCounter();
    if (statusFile == juce::File())
        return;
    const juce::String output = sink->getOutputName();
    statusFile.replaceWithText ("\"" + description + "\" (node " + nodeName + ", process " + juce::String (getpid()) + "), playing to "
                                + (output.isNotEmpty() ? output : "nothing") + "\n" + describe() + "\n"
                                + describeActivity (renderer->getCounters()) + "\n");
}

Outcome SinkCommand::showStatus()
{
    const auto folder = statusFolder();
    if (folder == juce::File())
        return Outcome::fail (ExitCode::noAudioServer, "XDG_RUNTIME_DIR is not set: no sink can be found");
    int shown = 0;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "sink-*.status"))
    {
        // The process id is in the name; a file whose process has gone is left from a crash.
        const juce::String pid = file.getFileNameWithoutExtension().fromFirstOccurrenceOf ("-", false, false);
        if (! pid.containsOnly ("0123456789") || pid.length() > 9 || ::kill ((pid_t) pid.getIntValue(), 0) != 0)
            continue;
        // Shown as text, without anything a terminal would act on.
        juce::String text;
        for (const auto c : file.loadFileAsString().substring (0, 4096))
            if (c == '\n' || (c >= 0x20 && c != 0x7f))
                text += juce::String::charToString (c);
        std::cout << (shown++ > 0 ? "\n" : "") << text.toStdString();
    }
    if (shown == 0)
        return Outcome::fail (ExitCode::noAudioServer, "no orvalune sink is running");
    return Outcome::ok();
}

juce::String SinkCommand::describe() const
{
    const auto& processor = renderer->getProcessor();
    const auto settings = processor.getSettings();
    const juce::String set = settings.hrirSource == HrirSource::sofa ? "responses of " + RendererSetup::sofaFileOf (options.render).getFileName()
                                                                     : "built-in KU 100 responses (variant "
                                                                           + juce::String (static_cast<int> (settings.builtinVariant)) + ")";
    const auto eq = processor.getHeadphoneEq().getStatus();
    const juce::String head = options.oscPort && processor.getHeadTracking().getOscStatus() == OscHeadTrackingReceiver::Status::listening
                                  ? "OSC head tracking on UDP port " + juce::String (*options.oscPort)
                                  : "head fixed at " + describeHead (processor.getHeadTracking().getTracker().getReceived());
    return RendererSetup::describeLayout (layoutId) + ", " + set + (eq.isSet() ? ", headphone EQ " + eq.description : ", no headphone EQ")
           + ", gain " + juce::String (options.render.gainDecibels, 1) + " dB, " + head + ", latency "
           + juce::String (processor.getLatencySamples()) + " samples";
}

juce::String SinkCommand::describeActivity (const LiveRenderer::Counters& counters) const
{
    const double audioSeconds = counters.graphRate > 0 ? (double) counters.renderedSamples / counters.graphRate : 0.0;
    const double cpu = audioSeconds > 0.0 ? 100.0 * (double) counters.busyNanoseconds * 1.0e-9 / audioSeconds : 0.0;
    const auto renderedBlocks = counters.blocks - counters.silentBlocks;
    const double perBlock = renderedBlocks > 0 ? (double) counters.busyNanoseconds * 1.0e-3 / (double) renderedBlocks : 0.0;
    auto& headTracking = renderer->getProcessor().getHeadTracking();
    return juce::String (counters.graphRate) + " Hz, quantum " + juce::String (counters.quantum) + ", "
           + juce::String ((juce::int64) counters.blocks) + " blocks (" + juce::String ((juce::int64) counters.silentBlocks)
           + " silent while preparing), " + juce::String ((juce::int64) counters.clippedSamples) + " samples clipped, CPU "
           + juce::String (cpu, 2) + " % of a core (" + juce::String (perBlock, 1) + " us per block), "
           + juce::String ((juce::int64) (sink != nullptr ? sink->getXruns() : 0)) + " xruns, head at "
           + describeHead (headTracking.getTracker().getHeard()) + " (" + juce::String ((int) headTracking.getOscReceiver().getMessageCount())
           + " OSC messages)";
}

void SinkCommand::note (const juce::String& message) const
{
    if (! options.render.quiet)
        std::cerr << "orvalune sink: " << message << std::endl;
}
} // namespace orvalune
