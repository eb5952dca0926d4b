#pragma once
// The host's collection of the effects a module declares, with the maker and package data.
// Host thread, while the module is scanned; it owns the effect descriptors it hands out.

#include "sys/aax/AAX.h"

class AAX_IEffectDescriptor;

class AAX_ICollection {
public:
    virtual ~AAX_ICollection() = default;

    // Null when the host cannot give one.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) = 0;
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    virtual AAX_Result AddPackageName(const char* name) = 0;
    virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};

// The module's description entry, which the library calls with the host's collection.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);
