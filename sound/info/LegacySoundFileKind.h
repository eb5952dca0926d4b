#pragma once
// The file kind of legacy sound documents: names, extension and four-character type code that
// file dialogs and the content scan match files against. Constants; any thread.

#include <cstdint>

namespace OVN::PM::PRS {

struct LegacySoundFileKind {
    const char* name;
    const char* pluralName;
    const char* extension;
    // "hSvO", most significant byte first.
    uint32_t typeCode;
};

inline constexpr LegacySoundFileKind kLegacySoundFileKind = {
    "Vellatone 4 Sound", "Vellatone 4 Sound", "tlvd", 0x4F765368};

} // namespace OVN::PM::PRS
