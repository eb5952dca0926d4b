// The module's exported entry points. Each hands its call to the AAX library; start-up and
// shut-down also start and stop the whole system around it. Host thread that loads the module.

#include "aax/ModuleStartup.h"
#include "module/ModuleWiring.h"
#include "sys/aax/AAX_ICollection.h"
#include "sys/aax/AAX_Library.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

template <class Call>
ACFRESULT guarded(Call call) {
    try {
        return call();
    } catch (...) {
        return ACF_E_UNEXPECTED;
    }
}

// The root databases' factory and the application module are in place before any host call.
struct LoadWiring {
    LoadWiring() { OVN::VLTR::APP::installModuleServices(); }
} g_loadWiring;

// A start object still installed when the module is unloaded goes with it.
struct UnloadGuard {
    ~UnloadGuard() { OVN::AB::ModuleStartup::release(); }
} g_unloadGuard;

// The library calls the module's description entry; naming it here links it into the module
// whatever order the static libraries come in.
__attribute__((used)) AAX_Result (*const g_descriptionEntry)(AAX_ICollection*) = &GetEffectDescriptions;

} // namespace

VT_EXPORT ACFRESULT ACFRegisterPlugin(IACFUnknown* host, IACFPluginDefinition** definition) {
    return guarded([&] { return AAX_Library::RegisterPlugin(host, definition); });
}

VT_EXPORT ACFRESULT ACFRegisterComponent(IACFUnknown* host, uint32_t index, IACFUnknown** component) {
    return guarded([&] { return AAX_Library::RegisterComponent(host, index, component); });
}

VT_EXPORT ACFRESULT ACFGetClassFactory(IACFUnknown* host, const acfCLSID& clsid, const acfIID& iid, void** factory) {
    return guarded([&] { return AAX_Library::GetClassFactory(host, clsid, iid, factory); });
}

VT_EXPORT ACFRESULT ACFCanUnloadNow(IACFUnknown* host) {
    return guarded([&] { return AAX_Library::CanUnloadNow(host); });
}

VT_EXPORT ACFRESULT AAXACFStartup(IACFUnknown* host) {
    return guarded([&] { return AAX_Library::Startup(host); });
}

VT_EXPORT ACFRESULT AAXACFShutdown(IACFUnknown* host) {
    return guarded([&] { return AAX_Library::Shutdown(host); });
}

VT_EXPORT ACFRESULT ACFGetSDKVersion(uint64_t* version) {
    return guarded([&] { return AAX_Library::GetSDKVersion(version); });
}

VT_EXPORT ACFRESULT ACFStartup(IACFUnknown* host) {
    bool started = false;
    try {
        started = OVN::AB::ModuleStartup::startup();
    } catch (...) {
        started = false;
    }
    if (!started)
        return ACF_E_UNEXPECTED;
    return guarded([&] { return AAX_Library::ACFStartup(host); });
}

VT_EXPORT ACFRESULT ACFShutdown(IACFUnknown* host) {
    try {
        OVN::AB::ModuleStartup::shutdown();
    } catch (...) {
        // The library still shuts down.
    }
    return guarded([&] { return AAX_Library::ACFShutdown(host); });
}
