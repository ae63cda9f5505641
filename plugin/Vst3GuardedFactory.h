#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <atomic>

namespace orvalune
{
// The VST3 module's factory: JUCE's own, except that the audio components it makes reach the
// host behind a Vst3GuardedComponent.
class Vst3GuardedFactory : public Steinberg::IPluginFactory3
{
public:
    // Takes over one reference to JUCE's factory.
    explicit Vst3GuardedFactory (Steinberg::IPluginFactory* juceFactory);
    virtual ~Vst3GuardedFactory();

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API getFactoryInfo (Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo (Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::FIDString classId, Steinberg::FIDString interfaceId, void** object) override;
    Steinberg::tresult PLUGIN_API getClassInfo2 (Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    Steinberg::tresult PLUGIN_API getClassInfoUnicode (Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext (Steinberg::FUnknown* context) override;

private:
    std::atomic<Steinberg::uint32> references { 1 };
    Steinberg::IPluginFactory* const factory;
    Steinberg::IPluginFactory2* factory2 = nullptr;
    Steinberg::IPluginFactory3* factory3 = nullptr;
};
} // namespace orvalune
