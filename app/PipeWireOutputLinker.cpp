#include "app/PipeWireOutputLinker.h"

#include "app/MetadataNodeName.h"

#include <pipewire/link.h>

#include <cstring>

namespace orvalune
{
namespace
{
juce::String lookUp (const spa_dict* props, const char* key)
{
    const char* value = props != nullptr ? spa_dict_lookup (props, key) : nullptr;
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

std::uint32_t idOf (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789") && text.length() < 10 ? (std::uint32_t) text.getLargeIntValue()
                                                                                       : SPA_ID_INVALID;
}
} // namespace

PipeWireOutputLinker::PipeWireOutputLinker (pw_core& coreToUse, juce::String targetToUse, Note noteToUse)
    : core (coreToUse), target (std::move (targetToUse)), note (std::move (noteToUse))
{
    registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
    registryEvents.global = [] (void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t, const spa_dict* props)
    { static_cast<PipeWireOutputLinker*> (data)->added (id, type, props); };
    registryEvents.global_remove = [] (void* data, std::uint32_t id) { static_cast<PipeWireOutputLinker*> (data)->removed (id); };
    registry = pw_core_get_registry (&core, PW_VERSION_REGISTRY, 0);
    if (registry != nullptr)
        pw_registry_add_listener (registry, &registryListener, &registryEvents, this);
}

PipeWireOutputLinker::~PipeWireOutputLinker()
{
    unlink();
    if (metadata != nullptr)
        pw_proxy_destroy (reinterpret_cast<pw_proxy*> (metadata));
    if (registry != nullptr)
        pw_proxy_destroy (reinterpret_cast<pw_proxy*> (registry));
}

void PipeWireOutputLinker::setSinkNode (std::uint32_t id)
{
    sinkNode = id;
    update();
}

void PipeWireOutputLinker::added (std::uint32_t id, const char* type, const spa_dict* props)
{
    if (std::strcmp (type, PW_TYPE_INTERFACE_Node) == 0)
        nodes[id] = { lookUp (props, PW_KEY_NODE_NAME), lookUp (props, PW_KEY_OBJECT_SERIAL) };
    else if (std::strcmp (type, PW_TYPE_INTERFACE_Port) == 0)
    {
        if (lookUp (props, PW_KEY_PORT_MONITOR) != "true")
            ports[id] = { idOf (lookUp (props, PW_KEY_NODE_ID)), lookUp (props, PW_KEY_PORT_DIRECTION) == "out",
                          lookUp (props, PW_KEY_AUDIO_CHANNEL) };
    }
    else if (std::strcmp (type, PW_TYPE_INTERFACE_Metadata) == 0 && metadata == nullptr && target.isEmpty()
             && lookUp (props, PW_KEY_METADATA_NAME) == "default")
    {
        metadata = static_cast<pw_metadata*> (pw_registry_bind (registry, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
        if (metadata != nullptr)
        {
            metadataEvents.version = PW_VERSION_METADATA_EVENTS;
            metadataEvents.property = [] (void* data, std::uint32_t subject, const char* key, const char*, const char* value)
            {
                if (subject == PW_ID_CORE && key != nullptr && std::strcmp (key, "default.audio.sink") == 0)
                    static_cast<PipeWireOutputLinker*> (data)->defaultChanged (value);
                return 0;
            };
            pw_metadata_add_listener (metadata, &metadataListener, &metadataEvents, this);
        }
    }
    update();
}

void PipeWireOutputLinker::removed (std::uint32_t id)
{
    if (id == linkedNode || id == linkedPorts.first || id == linkedPorts.second)
        unlink();
    nodes.erase (id);
    ports.erase (id);
    update();
}

void PipeWireOutputLinker::defaultChanged (const char* value)
{
    defaultSink = MetadataNodeName::parse (value);
    update();
}

std::uint32_t PipeWireOutputLinker::findOutputNode() const
{
    const juce::String wanted = target.isNotEmpty() ? target : defaultSink;
    if (wanted.isEmpty())
        return SPA_ID_INVALID;
    for (const auto& [id, node] : nodes)
        if (id != sinkNode && (node.name == wanted || node.serial == wanted || (target.isNotEmpty() && juce::String (id) == wanted)))
            return id;
    return SPA_ID_INVALID;
}

std::pair<std::uint32_t, std::uint32_t> PipeWireOutputLinker::earInputsOf (std::uint32_t node) const
{
    // By channel where the node names them; else its first two inputs, or its only one for both.
    std::uint32_t left = SPA_ID_INVALID, right = SPA_ID_INVALID;
    std::vector<std::uint32_t> inputs;
    for (const auto& [id, port] : ports)
        if (port.node == node && ! port.output)
        {
            inputs.push_back (id);
            if (port.channel == "FL")
                left = id;
            else if (port.channel == "FR")
                right = id;
        }
    if (left != SPA_ID_INVALID && right != SPA_ID_INVALID)
        return { left, right };
    if (inputs.empty())
        return { SPA_ID_INVALID, SPA_ID_INVALID };
    return { inputs[0], inputs[std::min<size_t> (1, inputs.size() - 1)] };
}

std::uint32_t PipeWireOutputLinker::earOutput (const char* channel) const
{
    for (const auto& [id, port] : ports)
        if (port.node == sinkNode && port.output && port.channel == channel)
            return id;
    return SPA_ID_INVALID;
}

void PipeWireOutputLinker::update()
{
    if (sinkNode == SPA_ID_INVALID)
        return;
    const std::uint32_t node = findOutputNode();
    const auto inputs = node != SPA_ID_INVALID ? earInputsOf (node) : std::pair { SPA_ID_INVALID, SPA_ID_INVALID };
    const std::uint32_t outputs[] = { earOutput ("FL"), earOutput ("FR") };
    if (inputs.first == SPA_ID_INVALID || outputs[0] == SPA_ID_INVALID || outputs[1] == SPA_ID_INVALID)
        return; // the ports are not all there yet; the ears stay where they are
    if (node == linkedNode && inputs == linkedPorts)
        return;

    unlink();
    const std::uint32_t earInputs[] = { inputs.first, inputs.second };
    for (int ear = 0; ear < 2; ++ear)
    {
        pw_properties* props = pw_properties_new (nullptr, nullptr);
        pw_properties_setf (props, PW_KEY_LINK_OUTPUT_NODE, "%u", sinkNode);
        pw_properties_setf (props, PW_KEY_LINK_OUTPUT_PORT, "%u", outputs[ear]);
        pw_properties_setf (props, PW_KEY_LINK_INPUT_NODE, "%u", node);
        pw_properties_setf (props, PW_KEY_LINK_INPUT_PORT, "%u", earInputs[ear]);
        auto* link = static_cast<pw_proxy*> (
            pw_core_create_object (&core, "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &props->dict, 0));
        pw_properties_free (props);
        if (link != nullptr)
            links.push_back (link);
    }
    linkedNode = node;
    linkedPorts = inputs;
    note ("the ears play to " + nodes.at (node).name);
}

void PipeWireOutputLinker::unlink()
{
    for (auto* link : links)
        pw_proxy_destroy (link);
    links.clear();
    linkedNode = SPA_ID_INVALID;
    linkedPorts = { SPA_ID_INVALID, SPA_ID_INVALID };
}
} // namespace orvalune
