#pragma once
// Display names of the four-character content codes that tell where a preset comes from
// (factory content, the user's own presets, the maker's other content products). Constant
// tables; any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace OVN::VLTR::APP {

// The code as the u32 its four letters spell from the most significant byte down
// ('fact' is 0x66616374).
constexpr uint32_t contentCode(const char (&letters)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(letters[0])) << 24)
           | (static_cast<uint32_t>(static_cast<uint8_t>(letters[1])) << 16)
           | (static_cast<uint32_t>(static_cast<uint8_t>(letters[2])) << 8)
           | static_cast<uint32_t>(static_cast<uint8_t>(letters[3]));
}

inline constexpr uint32_t kFactoryContentCode = contentCode("fact");
inline constexpr uint32_t kUserContentCode = contentCode("user");

// The display name of the code; empty for a code that is not in the table.
std::string contentCodeName(uint32_t code);

// The code whose display name is exactly name (byte-wise); 0 when no code has that name.
// Sound information names its products by display name and turns them back into a code.
uint32_t contentCodeOfName(std::string_view name);

} // namespace OVN::VLTR::APP
