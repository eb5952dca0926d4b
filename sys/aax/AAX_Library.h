#pragma once
// The library side of the module's entry points: start-up and shut-down, the plug-in
// definition through which the host reads the effect description (GetEffectDescriptions, which
// the module defines), the class factory and the unload check. Host thread that loads the
// module; the host does not call these concurrently.

#include "sys/aax/ACF.h"

#include <cstdint>

namespace AAX_Library {

// The library's version as ACFGetSDKVersion reports it.
constexpr uint64_t kSDKVersion = 0x0002000600000000ull;

ACFRESULT Startup(IACFUnknown* host);
ACFRESULT Shutdown(IACFUnknown* host);
// The component-framework pair of start-up and shut-down, counted separately.
ACFRESULT ACFStartup(IACFUnknown* host);
ACFRESULT ACFShutdown(IACFUnknown* host);
// A new reference to the module's plug-in definition.
ACFRESULT RegisterPlugin(IACFUnknown* host, IACFPluginDefinition** definition);
// The module registers no separate components.
ACFRESULT RegisterComponent(IACFUnknown* host, uint32_t index, IACFUnknown** component);
// The module offers no class factories of its own: the effect's objects come from the
// factories its description registers.
ACFRESULT GetClassFactory(IACFUnknown* host, const acfCLSID& clsid, const acfIID& iid, void** factory);
// ACF_OK while no definition handed out is still referenced and the library is not started.
ACFRESULT CanUnloadNow(IACFUnknown* host);
ACFRESULT GetSDKVersion(uint64_t* version);

// For checks: how often the library is started now.
int32_t StartCount();

} // namespace AAX_Library
