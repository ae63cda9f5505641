/*
 * Loads LV2 bundles into a lilv world and acts as a minimal host for the one plug-in found there:
 * it reads the plug-in's description from its data and runs an instance over whole signals. World
 * holds the lilv world and the plug-in found at construction. describe, render and renderFile all
 * read from it, and they return an empty description or an error result when no plug-in was found.
 * render maps URIDs, passes block-length and sample-rate options, connects audio, atom and control
 * ports to host-owned buffers and restores any given state before activation. It then runs
 * fixed-size blocks, sending parameter changes in the first block and MIDI in the block where each
 * event falls, and saves the state afterwards; renderFile wraps it with WAV reading and writing.
 */
#include "hosts/Lv2TestHost.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace orvalune::testhost
{
namespace
{
constexpr const char* doapNs = "http://usefulinc.com/ns/doap#";
constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* rdfsRange = "http://www.w3.org/2000/01/rdf-schema#range";
// Each atom buffer holds 65536 bytes; the same figure goes to the plug-in as its sequence size
// option and sets the space an output sequence offers.
constexpr std::size_t atomCapacity = 1 << 16;

// Owns a LilvNode.
struct Node
{
    explicit Node (LilvNode* n = nullptr) : node (n) {}
    Node (LilvWorld* world, const std::string& uri) : node (lilv_new_uri (world, uri.c_str())) {}
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    // A move leaves the source null, so only one Node ever frees a given node.
    Node (Node&& other) noexcept : node (other.node) { other.node = nullptr; }
    // The implicit conversion lets a temporary Node be passed straight to lilv calls such as the
    // one in World::get, where it lives until the end of the full expression.
    operator const LilvNode*() const noexcept { return node; }
    explicit operator bool() const noexcept { return node != nullptr; }
    LilvNode* node;
};

// A null node gives an empty string, which describe relies on for properties the bundle does not
// state; URI nodes give their URI, literals their text.
std::string textOf (const LilvNode* node)
{
    if (node == nullptr)
        return {};
    if (lilv_node_is_uri (node))
        return lilv_node_as_uri (node);
    return lilv_node_as_string (node);
}

// Takes the collection, frees it and returns the texts sorted, so callers can compare lists
// without depending on lilv's order.
std::vector<std::string> urisOf (LilvNodes* nodes)
{
    std::vector<std::string> result;
    LILV_FOREACH (nodes, i, nodes)
        result.push_back (textOf (lilv_nodes_get (nodes, i)));
    lilv_nodes_free (nodes);
    std::sort (result.begin(), result.end());
    return result;
}

// URID map and unmap; plug-ins may call them from any thread.
class UridMap
{
public:
    // A URI seen for the first time gets the current count plus one, so IDs start at 1 and 0 never
    // names anything, as LV2 requires. In render the first map (atom Int) gives 1, atom Float
    // gives 2, and mapping atom Int again returns 1.
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto [it, inserted] = ids.emplace (uri, (LV2_URID) (uris.size() + 1));
        if (inserted)
            uris.push_back (uri);
        return it->second;
    }

    // Reverse lookup by position: ID n is entry n - 1; 0 and unknown IDs give null.
    const char* unmap (LV2_URID id)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

    // Capture-less lambdas turn into the plain function pointers LV2 expects, with this object as
    // the handle. The object therefore has to outlive every plug-in call that uses them, which
    // render ensures by keeping its UridMap alive for the whole run.
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); } };

private:
    std::mutex mutex;
    std::unordered_map<std::string, LV2_URID> ids;
    std::vector<std::string> uris; // stable c_str() while the strings are not touched
};

// An atom buffer, aligned for atoms.
struct AtomBuffer
{
    // Storage of 64-bit words gives the 8-byte alignment atoms need: 65536 / 8 = 8192 words.
    std::vector<std::uint64_t> storage = std::vector<std::uint64_t> (atomCapacity / sizeof (std::uint64_t));
    void* data() noexcept { return storage.data(); }
    LV2_Atom_Sequence* sequence() noexcept { return static_cast<LV2_Atom_Sequence*> (data()); }
};

// Passed as the handle to both state callbacks: retrieveProperty reads toRestore during restore,
// and storeProperty appends to saved during save.
struct StateContext
{
    UridMap* urids;
    const Lv2TestHost::State* toRestore;
    Lv2TestHost::State saved;
};

// Keys and types are stored as URI text rather than IDs, so a saved state can be restored in a
// later run whose UridMap numbers URIs differently; an ID this map never gave out makes the store
// fail.
LV2_State_Status storeProperty (LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                                std::uint32_t type, std::uint32_t flags)
{
    auto& context = *static_cast<StateContext*> (handle);
    const char* keyUri = context.urids->unmap (key);
    const char* typeUri = context.urids->unmap (type);
    if (keyUri == nullptr || typeUri == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    const auto* bytes = static_cast<const char*> (value);
    context.saved.push_back ({ keyUri, typeUri, std::vector<char> (bytes, bytes + size), flags });
    return LV2_STATE_SUCCESS;
}

// The first property whose key matches wins. Its stored type URI is mapped back into this run's
// IDs, and the returned pointer stays valid because toRestore outlives the restore call. An
// unknown key gives null.
const void* retrieveProperty (LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                              std::uint32_t* flags)
{
    auto& context = *static_cast<StateContext*> (handle);
    const char* keyUri = context.urids->unmap (key);
    for (const auto& property : *context.toRestore)
        if (keyUri != nullptr && property.key == keyUri)
        {
            *size = property.value.size();
            *type = context.urids->map (property.type.c_str());
            *flags = property.flags;
            return property.value.data();
        }
    return nullptr;
}
} // namespace

struct Lv2TestHost::World
{
    // Created with the World and freed by its destructor; Lv2TestHost keeps the World behind a
    // unique_ptr, so the world exists exactly as long as the host.
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;

    ~World() { lilv_world_free (world); }

    Node uri (const std::string& text) const { return Node (world, text); }

    // Returns the first object of the subject and predicate as an owned Node, null when the data
    // has none.
    Node get (const LilvNode* subject, const std::string& predicate) const
    {
        return Node (lilv_world_get (world, subject, uri (predicate), nullptr));
    }

    const LilvPort* portByDesignation (const char* portClass, const char* designation) const
    {
        return lilv_plugin_get_port_by_designation (plugin, uri (portClass), uri (designation));
    }

    bool portIs (const LilvPort* port, const char* portClass) const
    {
        return lilv_port_is_a (plugin, port, uri (portClass));
    }
};

// Loads each bundle directory, then the core vocabulary and plug-in classes, then looks the
// plug-in up by URI; foundPlugin reports whether that lookup succeeded.
Lv2TestHost::Lv2TestHost (const std::vector<std::string>& bundleDirs, const std::string& pluginUri)
    : world (std::make_unique<World>())
{
    for (auto dir : bundleDirs)
    {
        if (dir.empty() || dir.back() != '/')
            dir += '/'; // lilv wants a bundle URI that ends in a slash
        // A file URI node is built from the local path; Node frees it after loading.
        Node bundle (lilv_new_file_uri (world->world, nullptr, dir.c_str()));
        lilv_world_load_bundle (world->world, bundle);
    }
    // The core vocabulary's own data file (lv2core.ttl) holds the plug-in classes; lilv reads
    // it only when asked for the resource that names it.
    lilv_world_load_resource (world->world, world->uri (LV2_CORE_URI));
    lilv_world_load_plugin_classes (world->world);

    // Null when no loaded bundle declares this URI; every later call checks for that.
    world->plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world->world), world->uri (pluginUri));
}

Lv2TestHost::~Lv2TestHost() = default;

bool Lv2TestHost::foundPlugin() const noexcept { return world->plugin != nullptr; }

Lv2TestHost::Description Lv2TestHost::describe() const
{
    Description d;
    const LilvPlugin* plugin = world->plugin;
    if (plugin == nullptr)
        return d;

    // Name and author come back from lilv as new nodes and are wrapped in Node to be freed. The
    // URI, class URI and port symbols belong to lilv and are read directly.
    const LilvNode* pluginUri = lilv_plugin_get_uri (plugin);
    d.uri = textOf (pluginUri);
    d.name = textOf (Node (lilv_plugin_get_name (plugin)));
    d.authorName = textOf (Node (lilv_plugin_get_author_name (plugin)));
    d.classUri = textOf (lilv_plugin_class_get_uri (lilv_plugin_get_class (plugin)));

    // Version numbers and revision keep the Description defaults when the data does not give them.
    if (const Node minor = world->get (pluginUri, LV2_CORE__minorVersion))
        d.minorVersion = lilv_node_as_int (minor);
    if (const Node micro = world->get (pluginUri, LV2_CORE__microVersion))
        d.microVersion = lilv_node_as_int (micro);
    // The revision is read through the plug-in's release resource, not from the plug-in itself.
    if (const Node release = world->get (pluginUri, std::string (doapNs) + "release"))
        d.revision = textOf (world->get (release, std::string (doapNs) + "revision"));

    const Node midiEvent = world->uri (LV2_MIDI__MidiEvent);
    for (std::uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool input = world->portIs (port, LV2_CORE__InputPort);
        if (world->portIs (port, LV2_CORE__AudioPort))
        {
            // Only input audio ports have their names and symbols recorded; outputs are only
            // counted.
            ++(input ? d.audioInputs : d.audioOutputs);
            if (input)
            {
                d.audioInputNames.push_back (textOf (Node (lilv_port_get_name (plugin, port))));
                d.audioInputSymbols.push_back (textOf (lilv_port_get_symbol (plugin, port)));
            }
        }
        if (world->portIs (port, LV2_ATOM__AtomPort))
        {
            ++(input ? d.atomInputs : d.atomOutputs);
            // An atom port that supports MIDI events marks MIDI support for its own direction
            // only.
            if (lilv_port_supports_event (plugin, port, midiEvent))
                (input ? d.midiInput : d.midiOutput) = true;
        }
    }
    d.hasLatencyPort = world->portByDesignation (LV2_CORE__OutputPort, LV2_CORE__latency) != nullptr;
    d.hasEnabledPort = world->portByDesignation (LV2_CORE__InputPort, LV2_CORE__enabled) != nullptr;

    d.requiredFeatures = urisOf (lilv_plugin_get_required_features (plugin));
    d.extensionData = urisOf (lilv_plugin_get_extension_data (plugin));

    // Each writable property becomes one Parameter. A label, range or unit the data lacks reads as
    // empty, and a missing default, minimum or maximum reads as 0.
    LilvNodes* writable = lilv_plugin_get_value (plugin, world->uri (LV2_PATCH__writable));
    LILV_FOREACH (nodes, i, writable)
    {
        const LilvNode* parameter = lilv_nodes_get (writable, i);
        Parameter p;
        p.uri = textOf (parameter);
        p.label = textOf (world->get (parameter, rdfsLabel));
        p.range = textOf (world->get (parameter, rdfsRange));
        p.unit = textOf (world->get (parameter, LV2_UNITS__unit));
        const auto number = [&] (const char* predicate) {
            const Node value = world->get (parameter, predicate);
            return value ? lilv_node_as_float (value) : 0.0f;
        };
        p.defaultValue = number (LV2_CORE__default);
        p.minimum = number (LV2_CORE__minimum);
        p.maximum = number (LV2_CORE__maximum);
        d.parameters.push_back (p);
    }
    lilv_nodes_free (writable);
    return d;
}

Lv2TestHost::RenderResult Lv2TestHost::render (const WavData& input, const RenderOptions& options) const
{
    RenderResult result;
    const LilvPlugin* plugin = world->plugin;
    if (plugin == nullptr)
    {
        result.error = "plug-in not found";
        return result;
    }
    // The description is needed for its parameter labels; rejecting a plug-in with no audio output
    // here means every run produces at least one channel.
    const Description description = describe();
    if (description.audioOutputs == 0)
    {
        result.error = "the plug-in has no audio output";
        return result;
    }

    UridMap urids;
    // The plug-in is told blocks range from 1 to blockLength frames, because the last block of a
    // run is usually shorter.
    const auto blockLength = (std::int32_t) options.blockLength;
    const std::int32_t minBlockLength = 1;
    const auto sequenceSize = (std::int32_t) atomCapacity;
    const auto sampleRate = (float) input.sampleRate;
    const LV2_URID atomInt = urids.map (LV2_ATOM__Int);
    const LV2_URID atomFloat = urids.map (LV2_ATOM__Float);
    // The option list ends with an all-zero entry, and the feature list that follows ends with
    // null, as LV2 requires of both.
    const LV2_Options_Option hostOptions[] = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (std::int32_t), atomInt, &minBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t), atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (std::int32_t), atomInt, &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), atomFloat, &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeature };
    const LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapFeature };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (hostOptions) };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    // Parameters are looked up by their label, never by position.
    std::vector<std::pair<LV2_URID, float>> parameterValues;
    // Labels are resolved before instantiation, so an unknown label returns without an instance to
    // free.
    for (const auto& [label, value] : options.parameters)
    {
        const auto it = std::find_if (description.parameters.begin(), description.parameters.end(),
                                      [&label = label] (const Parameter& p) { return p.label == label; });
        if (it == description.parameters.end())
        {
            result.error = "no parameter labelled " + label;
            return result;
        }
        parameterValues.emplace_back (urids.map (it->uri.c_str()), value);
    }

    LilvInstance* instance = lilv_plugin_instantiate (plugin, input.sampleRate, features);
    if (instance == nullptr)
    {
        result.error = "instantiation failed";
        return result;
    }

    // Ports.
    const std::uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<std::vector<float>> audioIn, audioOut;
    // Control values are indexed by port index, which is how the latency port is read back after
    // the first block.
    std::vector<float> controls (numPorts, 0.0f);
    std::vector<AtomBuffer> atomIn, atomOut;
    // Reserving room for every port means the emplace_back calls below never reallocate, so the
    // buffer addresses passed to connect_port stay valid for the whole run.
    audioIn.reserve (numPorts);
    audioOut.reserve (numPorts);
    atomIn.reserve (numPorts);
    atomOut.reserve (numPorts);
    std::vector<float> defaults (numPorts, 0.0f);
    // Ports without a default get NaN here, which the control branch turns into 0.
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    const LilvPort* latencyPort = world->portByDesignation (LV2_CORE__OutputPort, LV2_CORE__latency);
    const LilvPort* enabledPort = world->portByDesignation (LV2_CORE__InputPort, LV2_CORE__enabled);
    const LilvPort* freeWheelingPort = world->portByDesignation (LV2_CORE__InputPort, LV2_CORE__freeWheeling);

    for (std::uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = world->portIs (port, LV2_CORE__InputPort);
        if (world->portIs (port, LV2_CORE__AudioPort))
        {
            auto& buffers = isInput ? audioIn : audioOut;
            buffers.emplace_back ((std::size_t) blockLength, 0.0f);
            lilv_instance_connect_port (instance, i, buffers.back().data());
        }
        else if (world->portIs (port, LV2_ATOM__AtomPort))
        {
            auto& buffers = isInput ? atomIn : atomOut;
            buffers.emplace_back();
            lilv_instance_connect_port (instance, i, buffers.back().data());
        }
        else if (world->portIs (port, LV2_CORE__ControlPort))
        {
            controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            // The enabled port follows the options and overrides its default, and freewheeling is
            // always off, so the run behaves like real-time playback.
            if (port == enabledPort)
                controls[i] = options.enabled ? 1.0f : 0.0f;
            if (port == freeWheelingPort)
                controls[i] = 0.0f;
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else if (! lilv_port_has_property (plugin, port, world->uri (LV2_CORE__connectionOptional)))
        {
            lilv_instance_free (instance);
            result.error = "port " + std::to_string (i) + " is of a kind this host does not know";
            return result;
        }
    }

    const auto* stateInterface = static_cast<const LV2_State_Interface*> (
        lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    // One context serves both the restore below and the save after the run; its saved list starts
    // empty.
    StateContext stateContext { &urids, &options.stateToRestore, {} };
    // A state is restored before activation. It fails the render when the plug-in has no state
    // interface or the restore does not succeed; an empty state skips this step.
    if (! options.stateToRestore.empty())
    {
        if (stateInterface == nullptr
            || stateInterface->restore (lilv_instance_get_handle (instance), retrieveProperty, &stateContext, 0, features)
                   != LV2_STATE_SUCCESS)
        {
            lilv_instance_free (instance);
            result.error = "state restore failed";
            return result;
        }
    }

    lilv_instance_activate (instance);

    LV2_Atom_Forge forge;
    // The forge uses the same URID map the plug-in was given, so the atom types it writes are the
    // IDs the plug-in resolves.
    lv2_atom_forge_init (&forge, &urids.mapFeature);
    const LV2_URID patchSet = urids.map (LV2_PATCH__Set);
    const LV2_URID patchProperty = urids.map (LV2_PATCH__property);
    const LV2_URID patchValue = urids.map (LV2_PATCH__value);
    const LV2_URID midiEvent = urids.map (LV2_MIDI__MidiEvent);
    const LV2_URID atomChunk = urids.map (LV2_ATOM__Chunk);

    result.output.sampleRate = input.sampleRate;
    result.output.channels.assign (audioOut.size(), {});
    const std::int64_t inputFrames = input.numFrames();
    std::int64_t latency = 0;

    // The run continues until the output has as many frames as the input. With 19237 input frames,
    // 512-frame blocks and latency 512, it runs 38 full blocks and one of 293, 19749 frames in
    // all, and the first 512 output frames are dropped.
    for (std::int64_t position = 0; (std::int64_t) result.output.numFrames() < inputFrames; position += blockLength)
    {
        // The first block is sized before the latency is known, which is harmless because a block
        // never exceeds blockLength.
        const std::uint32_t n = (std::uint32_t) std::min<std::int64_t> (blockLength, inputFrames + latency - position);

        for (std::size_t c = 0; c < audioIn.size(); ++c)
            for (std::uint32_t i = 0; i < n; ++i)
            {
                const std::int64_t frame = position + i;
                // Channels beyond the file's and frames past its end are fed silence; the trailing
                // silence is what pushes delayed output out.
                audioIn[c][i] = (int) c < input.numChannels() && frame < inputFrames ? input.channels[c][(std::size_t) frame] : 0.0f;
            }

        // Each input atom port is rewritten every block: parameter sets go only into the first
        // block, at time 0, and each MIDI event goes into the block containing its frame, timed
        // from the block's start.
        for (auto& buffer : atomIn)
        {
            lv2_atom_forge_set_buffer (&forge, static_cast<std::uint8_t*> (buffer.data()), atomCapacity);
            LV2_Atom_Forge_Frame sequenceFrame;
            lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
            if (position == 0)
                for (const auto& [parameter, value] : parameterValues)
                {
                    lv2_atom_forge_frame_time (&forge, 0);
                    LV2_Atom_Forge_Frame objectFrame;
                    lv2_atom_forge_object (&forge, &objectFrame, 0, patchSet);
                    lv2_atom_forge_key (&forge, patchProperty);
                    lv2_atom_forge_urid (&forge, parameter);
                    lv2_atom_forge_key (&forge, patchValue);
                    lv2_atom_forge_float (&forge, value);
                    lv2_atom_forge_pop (&forge, &objectFrame);
                }
            for (const auto& event : options.midi)
                if (event.frame >= position && event.frame < position + (std::int64_t) n)
                {
                    lv2_atom_forge_frame_time (&forge, event.frame - position);
                    lv2_atom_forge_atom (&forge, (std::uint32_t) event.bytes.size(), midiEvent);
                    lv2_atom_forge_write (&forge, event.bytes.data(), (std::uint32_t) event.bytes.size());
                }
            lv2_atom_forge_pop (&forge, &sequenceFrame);
        }
        // An output sequence starts as a chunk whose size is the space the plug-in may fill.
        for (auto& buffer : atomOut)
        {
            buffer.sequence()->atom.type = atomChunk;
            // The size is the buffer minus the atom header.
            buffer.sequence()->atom.size = (std::uint32_t) (atomCapacity - sizeof (LV2_Atom));
        }

        lilv_instance_run (instance, n);

        // The plug-in writes its latency during run, so it is read after the first block; that
        // block's output is already mapped with this latency.
        if (position == 0)
        {
            result.reportedLatency = latencyPort != nullptr ? controls[lilv_port_get_index (plugin, latencyPort)] : 0.0f;
            // Without compensation, latency stays 0, so output frames line up with input frames
            // and the delay shows in the signal.
            latency = options.compensateLatency ? (std::int64_t) result.reportedLatency : 0;
        }

        // Output frame f of the whole run belongs to input frame f - latency.
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const std::int64_t frame = position + i - latency;
            if (frame >= 0 && frame < inputFrames)
                for (std::size_t c = 0; c < audioOut.size(); ++c)
                    result.output.channels[c].push_back (audioOut[c][i]);
        }
    }

    // The state is saved after the run, so it carries the settings in force at the end, including
    // restored and sent values.
    lilv_instance_deactivate (instance);
    if (stateInterface != nullptr)
        stateInterface->save (lilv_instance_get_handle (instance), storeProperty, &stateContext,
                              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    result.savedState = std::move (stateContext.saved);
    lilv_instance_free (instance);
    result.ok = true;
    return result;
}

// A read failure returns its error without rendering. A write failure sets ok to false but keeps
// the render's output and saved state in the result.
Lv2TestHost::RenderResult Lv2TestHost::renderFile (const std::string& inputPath, const std::string& outputPath,
                                                   const RenderOptions& options) const
{
    RenderResult result;
    WavData input;
    if (! readWav (inputPath, input, result.error))
        return result;
    result = render (input, options);
    if (result.ok && ! writeWav (outputPath, result.output, result.error))
        result.ok = false;
    return result;
}
} // namespace orvalune::testhost
