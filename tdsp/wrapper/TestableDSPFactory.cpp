#include "tdsp/wrapper/TestableDSPFactory.h"

#include "tdsp/util/ModuleResources.h"
#include "tdsp/util/ResourceSet.h"
#include "tdsp/wrapper/CreationOptions.h"
#include "tdsp/wrapper/MaximizerLiteTDSPCreator.h"

#include <cstring>

namespace TestableDSPFactory {

namespace {

// One of the library's own static objects: its address names the library's module.
const char moduleMarker = 0;

const void* getOwnModuleBase() { return HvxBase::getModuleBase(&moduleMarker); }

// Installs the module's embedded resources once; a module without them is looked at again on
// the next creation.
void installEmbeddedResources(const void* moduleBase)
{
    HvxBase::ResourceSet& resources = HvxBase::getResourceSet();
    if (resources.isInstalled())
        return;
    if (auto source = HvxBase::findModuleResourceEmbedSource(moduleBase, "HvxResEmbed"))
        resources.install(std::move(*source));
}

// Filled while the library loads, before any entry point can be called.
[[maybe_unused]] const std::vector<TestableDSPFactoryEntry>& loadedInstances = factoryInstances();

} // namespace

std::vector<TestableDSPFactoryEntry> registerFactoryInstances()
{
    const TestableDSPFactoryEntry entries[] = {
        {"Maximizer", maximizer_lite::MakeMaximizerLiteTDSPCreator()},
    };
    return std::vector<TestableDSPFactoryEntry>(std::begin(entries), std::end(entries));
}

const std::vector<TestableDSPFactoryEntry>& factoryInstances()
{
    static const std::vector<TestableDSPFactoryEntry> registry = registerFactoryInstances();
    return registry;
}

bool getInstanceName(const std::vector<TestableDSPFactoryEntry>& registry, std::uint32_t index,
                     std::uint32_t bufferSize, char* buffer)
{
    if (index >= registry.size())
        return false;
    const String& name = registry[index].name;
    if (bufferSize == 0 || bufferSize < name.size() + 1)
        return false;
    std::strncpy(buffer, name.c_str(), bufferSize);
    buffer[bufferSize - 1] = '\0';
    return true;
}

TDSP::v1::TestableDSP* createInstance(const std::vector<TestableDSPFactoryEntry>& registry, std::uint32_t index,
                                      std::int32_t numOptions, const char* const* options)
{
    installEmbeddedResources(getOwnModuleBase());
    const std::optional<CreationOptions> parsed = parseCreationOptions(numOptions, options);
    if (!parsed)
        return nullptr;
    if (index >= registry.size())
        return nullptr;
    return registry[index].creator(parsed->channelConfig, parsed->sampleRate).release();
}

} // namespace TestableDSPFactory
