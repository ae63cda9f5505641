#pragma once

#include <juce_core/juce_core.h>

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>

#include <functional>
#include <map>
#include <vector>

namespace orvalune
{
// Keeps the sink's two ear ports linked to one output node: the one named by --target (its
// node.name, object.serial or id), or else the session's default sink, followed whenever the
// session manager changes it. A session manager links streams, not sinks, so the sink links
// itself, as pw-link would. Everything here runs on PipeWire's main loop.
class PipeWireOutputLinker
{
public:
    using Note = std::function<void (const juce::String&)>;

    PipeWireOutputLinker (pw_core& core, juce::String target, Note note);
    ~PipeWireOutputLinker();

    // The sink's own node, once PipeWire has given it an id.
    void setSinkNode (std::uint32_t id);

    // The node the ears are linked to, for the status line; empty when none.
    juce::String getOutputName() const { return linkedNode != SPA_ID_INVALID ? nodes.at (linkedNode).name : juce::String(); }

private:
    struct Node
    {
        juce::String name, serial;
    };
    struct Port
    {
        std::uint32_t node = SPA_ID_INVALID;
        bool output = false;
        juce::String channel;
    };

    void added (std::uint32_t id, const char* type, const spa_dict* props);
    void removed (std::uint32_t id);
    void defaultChanged (const char* value);
    // Links the ears to where they belong now, if they are not linked there already.
    void update();
    std::uint32_t findOutputNode() const;
    // The node's input ports for the left and right ear, or none.
    std::pair<std::uint32_t, std::uint32_t> earInputsOf (std::uint32_t node) const;
    std::uint32_t earOutput (const char* channel) const;
    void unlink();

    pw_core& core;
    const juce::String target;
    const Note note;
    pw_registry* registry = nullptr;
    pw_metadata* metadata = nullptr;
    spa_hook registryListener {}, metadataListener {};
    pw_registry_events registryEvents {};
    pw_metadata_events metadataEvents {};

    std::map<std::uint32_t, Node> nodes;
    std::map<std::uint32_t, Port> ports;
    juce::String defaultSink;
    std::uint32_t sinkNode = SPA_ID_INVALID, linkedNode = SPA_ID_INVALID;
    std::pair<std::uint32_t, std::uint32_t> linkedPorts { SPA_ID_INVALID, SPA_ID_INVALID };
    std::vector<pw_proxy*> links;
};
} // namespace orvalune
