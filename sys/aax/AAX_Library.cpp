#include "sys/aax/AAX_Library.h"

#include "sys/aax/AAX_ICollection.h"

#include <atomic>

namespace AAX_Library {

namespace {

int32_t g_startCount = 0;
int32_t g_acfStartCount = 0;
std::atomic<int32_t> g_liveObjects{0};

class PluginDefinition final : public IACFPluginDefinition {
public:
    PluginDefinition() { g_liveObjects.fetch_add(1); }
    ~PluginDefinition() { g_liveObjects.fetch_sub(1); }

    ACFRESULT QueryInterface(const acfIID& iid, void** out) override {
        if (out == nullptr)
            return ACF_E_POINTER;
        if (iid == IID_IACFUnknown || iid == IID_IACFPluginDefinition) {
            AddRef();
            *out = static_cast<IACFPluginDefinition*>(this);
            return ACF_OK;
        }
        *out = nullptr;
        return ACF_E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++m_references; }
    uint32_t Release() override {
        const uint32_t left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    ACFRESULT DescribeEffects(AAX_ICollection* collection) override {
        if (collection == nullptr)
            return ACF_E_POINTER;
        return GetEffectDescriptions(collection);
    }

private:
    uint32_t m_references = 1;
};

} // namespace

ACFRESULT Startup(IACFUnknown*) {
    ++g_startCount;
    return ACF_OK;
}

ACFRESULT Shutdown(IACFUnknown*) {
    if (g_startCount > 0)
        --g_startCount;
    return ACF_OK;
}

ACFRESULT ACFStartup(IACFUnknown* host) {
    ++g_acfStartCount;
    return Startup(host);
}

ACFRESULT ACFShutdown(IACFUnknown* host) {
    if (g_acfStartCount > 0)
        --g_acfStartCount;
    return Shutdown(host);
}

ACFRESULT RegisterPlugin(IACFUnknown*, IACFPluginDefinition** definition) {
    if (definition == nullptr)
        return ACF_E_POINTER;
    *definition = new PluginDefinition;
    return ACF_OK;
}

ACFRESULT RegisterComponent(IACFUnknown*, uint32_t, IACFUnknown** component) {
    if (component == nullptr)
        return ACF_E_POINTER;
    *component = nullptr;
    return ACF_CLASS_E_CLASSNOTAVAILABLE;
}

ACFRESULT GetClassFactory(IACFUnknown*, const acfCLSID&, const acfIID&, void** factory) {
    if (factory == nullptr)
        return ACF_E_POINTER;
    *factory = nullptr;
    return ACF_CLASS_E_CLASSNOTAVAILABLE;
}

ACFRESULT CanUnloadNow(IACFUnknown*) {
    return g_liveObjects.load() == 0 && g_startCount == 0 ? ACF_OK : ACF_FALSE;
}

ACFRESULT GetSDKVersion(uint64_t* version) {
    if (version == nullptr)
        return ACF_E_POINTER;
    *version = kSDKVersion;
    return ACF_OK;
}

int32_t StartCount() { return g_startCount; }

} // namespace AAX_Library
