#pragma once
// The fixed type taxonomy of sounds (instruments and effects): types, their subtypes and
// modes, which decide whether a classification is stored as a plain word or as an escaped
// path. Built once on first use, read-only afterwards; any thread.

#include <cstdint>
#include <string>

namespace OVN::SOUND {

class TypeTaxonomy {
public:
    enum ContentKind : uint32_t {
        kInstruments = 1,
        kEffects = 2,
    };

    // Exact membership of the text in the set under the key ("Type", "SubType", "Mode" or a
    // type); false for a kind or key that does not exist.
    static bool contains(uint32_t kind, const std::string& key, const std::string& text);
    // The type whose subtype set holds the text, searching the kinds that the flag word
    // selects (bit 1 instruments, then bit 2 effects).
    static bool findTypeOfSubType(uint32_t flags, const std::string& subtype, std::string& type);
    // The first content kind the flag word selects, 0 when none.
    static uint32_t firstKind(uint32_t flags);
};

} // namespace OVN::SOUND
