#pragma once
// The fixed values the module declares to an AAX host: names, ids, version and category.

#include "sys/aax/AAX.h"

#include <cstdint>

namespace OVN::AB::ProductInfo {

constexpr const char* kProductName = "Vellatone 7";
constexpr const char16_t* kProductNameUtf16 = u"Vellatone 7";
constexpr const char* kEffectID = "com.orvanne.aax.Vellatone 7";
constexpr const char* kEffectName = "Vellatone 7";
constexpr const char* kPackageName = "Vellatone 7";
constexpr const char* kManufacturerName = "Orvanne";
constexpr uint32_t kPackageVersion = 0x10002;
constexpr uint32_t kCategory = AAX_ePlugInCategory_Harmonic;
constexpr uint32_t kManufacturerID = AAX_FourCharCode("OvIn");
// Also the id of the parameter chunk.
constexpr uint32_t kProductID = AAX_FourCharCode("Ov$T");

} // namespace OVN::AB::ProductInfo
