#include "plugin/Vst3GuardedFactory.h"

#include "plugin/Vst3GuardedComponent.h"

using namespace Steinberg;

// JUCE's VST3 entry point, renamed where the wrapper is compiled so that the module exports
// the one below.
extern "C" IPluginFactory* PLUGIN_API juceVst3PluginFactory();

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    auto* juceFactory = juceVst3PluginFactory();
    return juceFactory != nullptr ? new orvalune::Vst3GuardedFactory (juceFactory) : nullptr;
}

namespace orvalune
{
Vst3GuardedFactory::Vst3GuardedFactory (IPluginFactory* juceFactory) : factory (juceFactory)
{
    factory->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2));
    factory->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&factory3));
}

Vst3GuardedFactory::~Vst3GuardedFactory()
{
    if (factory3 != nullptr)
        factory3->release();
    if (factory2 != nullptr)
        factory2->release();
    factory->release();
}

tresult PLUGIN_API Vst3GuardedFactory::queryInterface (const TUID interfaceId, void** object)
{
    const bool own = FUnknownPrivate::iidEqual (interfaceId, FUnknown::iid) || FUnknownPrivate::iidEqual (interfaceId, IPluginFactory::iid)
                     || (factory2 != nullptr && FUnknownPrivate::iidEqual (interfaceId, IPluginFactory2::iid))
                     || (factory3 != nullptr && FUnknownPrivate::iidEqual (interfaceId, IPluginFactory3::iid));
    if (! own)
    {
        *object = nullptr;
        return kNoInterface;
    }
    *object = this;
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API Vst3GuardedFactory::addRef()
{
    return ++references;
}

uint32 PLUGIN_API Vst3GuardedFactory::release()
{
    const uint32 left = --references;
    if (left == 0)
        delete this;
    return left;
}

tresult PLUGIN_API Vst3GuardedFactory::getFactoryInfo (PFactoryInfo* info) { return factory->getFactoryInfo (info); }
int32 PLUGIN_API Vst3GuardedFactory::countClasses() { return factory->countClasses(); }
tresult PLUGIN_API Vst3GuardedFactory::getClassInfo (int32 index, PClassInfo* info) { return factory->getClassInfo (index, info); }

tresult PLUGIN_API Vst3GuardedFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
    return factory2 != nullptr ? factory2->getClassInfo2 (index, info) : kNotImplemented;
}

tresult PLUGIN_API Vst3GuardedFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
    return factory3 != nullptr ? factory3->getClassInfoUnicode (index, info) : kNotImplemented;
}

tresult PLUGIN_API Vst3GuardedFactory::setHostContext (FUnknown* context)
{
    return factory3 != nullptr ? factory3->setHostContext (context) : kNotImplemented;
}

tresult PLUGIN_API Vst3GuardedFactory::createInstance (FIDString classId, FIDString interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    *object = nullptr;
    FUnknown* created = nullptr;
    const auto result = factory->createInstance (classId, FUnknown::iid, reinterpret_cast<void**> (&created));
    if (result != kResultOk || created == nullptr)
        return result;

    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    created->queryInterface (Vst::IComponent::iid, reinterpret_cast<void**> (&component));
    created->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
    FUnknown* handedOut = created;
    if (component != nullptr && processor != nullptr)
    {
        handedOut = static_cast<Vst::IComponent*> (new Vst3GuardedComponent (component, processor));
        created->release();
    }
    else
    {
        if (component != nullptr)
            component->release();
        if (processor != nullptr)
            processor->release();
    }
    const auto found = handedOut->queryInterface (interfaceId, object);
    handedOut->release();
    return found;
}
} // namespace orvalune
