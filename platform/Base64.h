#pragma once
// Base64 text of byte blocks: RFC 4648 alphabet with "=" padding, no line breaks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OVN::GP {

std::string base64Encode(const void* data, size_t size);
// Throws std::logic_error on missing padding or bad input.
std::vector<uint8_t> base64Decode(const char* text, size_t length);

} // namespace OVN::GP
