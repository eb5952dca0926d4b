// The five functions the DSP-module library exports by their plain names: the factory version,
// the listing of the named instances and their creation and destruction. Listing runs on any
// thread; creation calls are serialised by the caller.

#include "tdsp/wrapper/TestableDSP.h"
#include "tdsp/wrapper/TestableDSPFactory.h"

#include <cstdint>

#define TDSP_EXPORT extern "C" __attribute__((visibility("default")))

TDSP_EXPORT std::int32_t TestableDSP_GetTestableDSPFactoryVersion() { return 1; }

TDSP_EXPORT std::uint32_t TestableDSP_GetNumInstances(std::int32_t /*numOptions*/, const char** /*options*/)
{
    return static_cast<std::uint32_t>(TestableDSPFactory::factoryInstances().size());
}

TDSP_EXPORT bool TestableDSP_GetInstanceName(std::uint32_t index, std::int32_t /*numOptions*/,
                                             const char** /*options*/, std::uint32_t bufferSize, char* buffer)
{
    return TestableDSPFactory::getInstanceName(TestableDSPFactory::factoryInstances(), index, bufferSize, buffer);
}

TDSP_EXPORT TDSP::v1::TestableDSP* TestableDSP_Create(std::uint32_t index, std::int32_t numOptions, const char** options)
{
    return TestableDSPFactory::createInstance(TestableDSPFactory::factoryInstances(), index, numOptions, options);
}

TDSP_EXPORT void TestableDSP_Destroy(TDSP::v1::TestableDSP* instance)
{
    // The virtual destructor lets the object's own class release what it holds.
    delete instance;
}
