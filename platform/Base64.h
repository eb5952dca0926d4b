#pragma once
// Base64 text of byte blocks: RFC 4648 alphabet with "=" padding, no line breaks.
// Free functions without state, any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OVN::GP {

std::string base64Encode(const void* data, size_t size);
// Throws std::logic_error when the length is not a multiple of 4, or on bad input: a character
// outside the alphabet (line breaks included) or padding anywhere but at the end.
std::vector<uint8_t> base64Decode(const char* text, size_t length);

} // namespace OVN::GP
