#include "app/PipeWireSink.h"

#include "app/PipeWireOutputLinker.h"

#include <pipewire/filter.h>
#include <pipewire/pipewire.h>
#include <spa/param/latency-utils.h>
#include <spa/pod/builder.h>

#include <csignal>
#include <cstring>

namespace orvalune
{
namespace
{
pw_properties* portProperties (const juce::String& name, const juce::String& position)
{
    return pw_properties_new (PW_KEY_FORMAT_DSP, "32 bit float mono audio", PW_KEY_PORT_NAME, name.toRawUTF8(), PW_KEY_AUDIO_CHANNEL,
                              position.toRawUTF8(), nullptr);
}
} // namespace

// A port's own data, which the filter keeps in its memory; the sink needs none beyond the
// address, by which it asks for the port's buffer.
struct PipeWireSink::Port
{
};

// Everything of PipeWire's that the sink holds, released in reverse order.
struct PipeWireSink::Loop
{
    pw_main_loop* mainLoop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_filter* filter = nullptr;
    std::unique_ptr<PipeWireOutputLinker> linker;
    spa_hook coreListener {}, filterListener {};
    pw_core_events coreEvents {};
    pw_filter_events filterEvents {};
    spa_source* timer = nullptr;
    spa_source* signals[2] {};

    ~Loop()
    {
        linker.reset();
        if (filter != nullptr)
            pw_filter_destroy (filter);
        if (core != nullptr)
            pw_core_disconnect (core);
        if (context != nullptr)
            pw_context_destroy (context);
        if (mainLoop != nullptr)
            pw_main_loop_destroy (mainLoop);
    }
};

PipeWireSink::PipeWireSink (LiveRenderer& rendererToUse, Properties propertiesToUse, Note noteToUse)
    : renderer (rendererToUse), properties (std::move (propertiesToUse)), note (std::move (noteToUse))
{
    pw_init (nullptr, nullptr);
}

PipeWireSink::~PipeWireSink()
{
    loop.reset();
    pw_deinit();
}

juce::String PipeWireSink::getOutputName() const
{
    return loop != nullptr && loop->linker != nullptr ? loop->linker->getOutputName() : juce::String();
}

void PipeWireSink::quit (const Outcome& result)
{
    if (! outcome.failed())
        outcome = result;
    pw_main_loop_quit (loop->mainLoop);
}

Outcome PipeWireSink::run (const Tick& tick)
{
    loop = std::make_unique<Loop>();
    loop->mainLoop = pw_main_loop_new (nullptr);
    if (loop->mainLoop == nullptr)
        return Outcome::fail (ExitCode::noAudioServer, "PipeWire's main loop could not be made");
    pw_loop* pwLoop = pw_main_loop_get_loop (loop->mainLoop);
    loop->context = pw_context_new (pwLoop, nullptr, 0);
    if (loop->context == nullptr)
        return Outcome::fail (ExitCode::noAudioServer, "PipeWire's client context could not be made");
    loop->core = pw_context_connect (loop->context, nullptr, 0);
    if (loop->core == nullptr)
        return Outcome::fail (ExitCode::noAudioServer, juce::String ("no PipeWire server to play to (") + juce::String (std::strerror (errno))
                                                           + "); is PipeWire running for this user?");

    loop->coreEvents.version = PW_VERSION_CORE_EVENTS;
    loop->coreEvents.error = [] (void* data, std::uint32_t id, int, int res, const char* message)
    {
        auto& sink = *static_cast<PipeWireSink*> (data);
        if (id == PW_ID_CORE)
            sink.quit (Outcome::fail (ExitCode::noAudioServer, juce::String ("PipeWire: ") + message + " (" + juce::String (std::strerror (-res)) + ")"));
    };
    pw_core_add_listener (loop->core, &loop->coreListener, &loop->coreEvents, this);
    loop->linker = std::make_unique<PipeWireOutputLinker> (*loop->core, properties.target, note);

    const juce::String positions = "[ " + properties.positions.joinIntoString (" ") + " ]";
    pw_properties* nodeProperties = pw_properties_new (
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Filter", PW_KEY_MEDIA_CLASS, "Audio/Sink", PW_KEY_NODE_NAME,
        properties.nodeName.toRawUTF8(), PW_KEY_NODE_DESCRIPTION, properties.description.toRawUTF8(), PW_KEY_MEDIA_NAME,
        properties.description.toRawUTF8(), PW_KEY_NODE_VIRTUAL, "true", "audio.position",
        positions.toRawUTF8(), nullptr);
    pw_properties_setf (nodeProperties, PW_KEY_AUDIO_CHANNELS, "%d", properties.positions.size());
    loop->filter = pw_filter_new (loop->core, properties.nodeName.toRawUTF8(), nodeProperties);
    if (loop->filter == nullptr)
        return Outcome::fail (ExitCode::noAudioServer, "PipeWire refused the node " + properties.nodeName);

    loop->filterEvents.version = PW_VERSION_FILTER_EVENTS;
    loop->filterEvents.state_changed = [] (void* data, pw_filter_state, pw_filter_state state, const char* error)
    {
        auto& sink = *static_cast<PipeWireSink*> (data);
        if (state == PW_FILTER_STATE_ERROR)
            sink.quit (Outcome::fail (ExitCode::noAudioServer, juce::String ("PipeWire stopped the sink: ") + (error != nullptr ? error : "")));
        else if (state == PW_FILTER_STATE_PAUSED || state == PW_FILTER_STATE_STREAMING)
            sink.loop->linker->setSinkNode (pw_filter_get_node_id (sink.loop->filter));
    };
    loop->filterEvents.process = [] (void* data, spa_io_position* position)
    {
        if (position != nullptr)
            static_cast<PipeWireSink*> (data)->process (*position);
    };
    pw_filter_add_listener (loop->filter, &loop->filterListener, &loop->filterEvents, this);

    // The engine's latency, reported so that players can keep pictures in step with the sound:
    // on the node for PipeWire's own sums, and on each input port for the streams linked to it.
    std::uint8_t buffer[512];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT (buffer, sizeof (buffer));
    spa_process_latency_info processLatency {};
    processLatency.rate = (std::uint32_t) properties.latency;
    const spa_pod* nodeParams[] = { spa_process_latency_build (&builder, SPA_PARAM_ProcessLatency, &processLatency) };
    spa_latency_info inputLatency {};
    inputLatency.direction = SPA_DIRECTION_INPUT;
    inputLatency.min_rate = inputLatency.max_rate = (std::uint32_t) properties.latency;
    const spa_pod* inputParams[] = { spa_latency_build (&builder, SPA_PARAM_Latency, &inputLatency) };

    for (int c = 0; c < properties.positions.size(); ++c)
    {
        auto* port = static_cast<Port*> (pw_filter_add_port (loop->filter, PW_DIRECTION_INPUT, PW_FILTER_PORT_FLAG_MAP_BUFFERS, sizeof (Port),
                                                             portProperties ("playback_" + properties.positions[c], properties.positions[c]),
                                                             inputParams, 1));
        if (port == nullptr)
            return Outcome::fail (ExitCode::noAudioServer, "PipeWire refused the sink's ports");
        inputs.push_back (port);
    }
    const char* const earPositions[] = { "FL", "FR" };
    for (int ear = 0; ear < numBinauralOutputs; ++ear)
    {
        ears[(size_t) ear] = static_cast<Port*> (pw_filter_add_port (loop->filter, PW_DIRECTION_OUTPUT, PW_FILTER_PORT_FLAG_MAP_BUFFERS,
                                                                     sizeof (Port),
                                                                     portProperties (juce::String ("output_") + earPositions[ear], earPositions[ear]),
                                                                     nullptr, 0));
        if (ears[(size_t) ear] == nullptr)
            return Outcome::fail (ExitCode::noAudioServer, "PipeWire refused the sink's ports");
    }

    if (pw_filter_connect (loop->filter, PW_FILTER_FLAG_RT_PROCESS, nodeParams, 1) < 0)
        return Outcome::fail (ExitCode::noAudioServer, "PipeWire refused to connect the sink");

    static constexpr int signalNumbers[] = { SIGINT, SIGTERM };
    for (size_t i = 0; i < std::size (signalNumbers); ++i)
        loop->signals[i] = pw_loop_add_signal (
            pwLoop, signalNumbers[i], [] (void* data, int) { static_cast<PipeWireSink*> (data)->quit (Outcome::ok()); }, this);

    auto tickCopy = tick;
    loop->timer = pw_loop_add_timer (pwLoop, [] (void* data, std::uint64_t) { (*static_cast<Tick*> (data))(); }, &tickCopy);
    timespec interval { 0, 100 * 1000 * 1000 };
    pw_loop_update_timer (pwLoop, loop->timer, &interval, &interval, false);

    pw_main_loop_run (loop->mainLoop);

    pw_filter_disconnect (loop->filter);
    pw_loop_destroy_source (pwLoop, loop->timer);
    for (auto* source : loop->signals)
        pw_loop_destroy_source (pwLoop, source);
    return outcome;
}

void PipeWireSink::process (const spa_io_position& position) noexcept
{
    // The position counts samples at the graph's rate, so it jumps when the rate changes.
    const int rate = (int) position.clock.rate.denom;
    if (expectedPosition != 0 && rate == lastRate && position.clock.position != expectedPosition)
        xruns.fetch_add (1, std::memory_order_relaxed);
    expectedPosition = position.clock.position + position.clock.duration;
    lastRate = rate;

    const auto numSamples = (std::uint32_t) std::min (position.clock.duration, (std::uint64_t) maxBlockSize);
    // An ear nobody listens to has no buffer; the processor still runs, so that its glides and
    // filter history stay where a listener joining later expects them.
    float* ear[numBinauralOutputs];
    for (int i = 0; i < numBinauralOutputs; ++i)
        if ((ear[i] = static_cast<float*> (pw_filter_get_dsp_buffer (ears[(size_t) i], numSamples))) == nullptr)
            ear[i] = unheardEars.getWritePointer (i);

    const float* channels[SpeakerLayout::maxChannels];
    for (size_t c = 0; c < inputs.size(); ++c)
        channels[c] = static_cast<const float*> (pw_filter_get_dsp_buffer (inputs[c], numSamples));
    renderer.process (channels, ear, (int) numSamples, rate);
}
} // namespace orvalune
