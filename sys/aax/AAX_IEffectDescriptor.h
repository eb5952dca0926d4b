#pragma once
// One effect as the plug-in declares it: names, category, components and the factories of its
// per-instance objects. Host thread; it owns the component descriptors it hands out.

#include "sys/aax/AAX.h"

class AAX_IComponentDescriptor;

class AAX_IEffectDescriptor {
public:
    virtual ~AAX_IEffectDescriptor() = default;

    virtual AAX_Result AddName(const char* name) = 0;
    virtual AAX_Result AddCategory(uint32_t category) = 0;
    // Null when the host cannot give one.
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
    // A factory function of the module (see AAX_EProcPtrID).
    virtual AAX_Result AddProcPtr(void* proc, AAX_CProcPtrID id) = 0;
};
