#pragma once
// One typed registry value: texts as UTF-16, numbers, raw bytes. A plain value type; any thread.
//
// In the hive file a value is {"type": T, "data": D}:
//   "sz", "expand_sz"  D = the text as a JSON string (UTF-8)
//   "multi_sz"         D = an array of JSON strings
//   "dword", "qword"   D = an unsigned JSON integer (up to 2^32-1, 2^64-1)
//   "binary"           D = the bytes as a string of lower-case hexadecimal digit pairs

#include "sys/registry/RegistryTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vt::sys::registry {

struct Value {
    ValueType type = ValueType::None;
    std::u16string text;                 // Sz, ExpandSz
    std::vector<std::u16string> strings; // MultiSz
    uint64_t number = 0;                 // Dword (low 32 bits), Qword
    std::vector<uint8_t> bytes;          // Binary

    static Value sz(std::u16string text);
    static Value expandSz(std::u16string text);
    static Value multiSz(std::vector<std::u16string> strings);
    static Value dword(uint32_t number);
    static Value qword(uint64_t number);
    static Value binary(std::vector<uint8_t> bytes);

    // The data as the registry hands it out: numbers little-endian, texts as UTF-16LE with
    // their terminating NUL, a multi-string as its NUL-terminated strings and a final NUL.
    std::vector<uint8_t> data() const;

    bool operator==(const Value& other) const;
};

} // namespace vt::sys::registry
