#pragma once
// The component-framework basics that the module's entry points take from the host: the
// reference-counted root interface, class and interface identifiers and the result codes.
// Called on the host thread that loads the module.

#include <cstdint>

using ACFRESULT = int32_t;

constexpr ACFRESULT ACF_OK = 0;
constexpr ACFRESULT ACF_FALSE = 1;
constexpr ACFRESULT ACF_E_NOTIMPL = int32_t(0x80004001u);
constexpr ACFRESULT ACF_E_NOINTERFACE = int32_t(0x80004002u);
constexpr ACFRESULT ACF_E_POINTER = int32_t(0x80004003u);
constexpr ACFRESULT ACF_E_UNEXPECTED = int32_t(0x8000FFFFu);
constexpr ACFRESULT ACF_E_INVALIDARG = int32_t(0x80070057u);
constexpr ACFRESULT ACF_CLASS_E_CLASSNOTAVAILABLE = int32_t(0x80040111u);

struct acfUID {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
    bool operator==(const acfUID& other) const = default;
};
using acfIID = acfUID;
using acfCLSID = acfUID;

class IACFUnknown {
public:
    virtual ACFRESULT QueryInterface(const acfIID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IACFUnknown() = default;
};

class AAX_ICollection;

// What ACFRegisterPlugin hands the host: the module's definition, through which the host
// reads the effect description into a collection of its own.
class IACFPluginDefinition : public IACFUnknown {
public:
    virtual ACFRESULT DescribeEffects(AAX_ICollection* collection) = 0;

protected:
    ~IACFPluginDefinition() = default;
};

// Interface identifiers the library answers.
constexpr acfIID IID_IACFUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr acfIID IID_IACFPluginDefinition{0x4F764143, 0x0001, 0x0001, {0x56, 0x54, 0x37, 0, 0, 0, 0, 0x01}};
