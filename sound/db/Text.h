#pragma once
// Text helpers of the sound database. Free functions; any thread.

#include <string>
#include <string_view>

namespace OVN::DB {

// The text upper-cased code point by code point (one code point to one, up to U+FFFF; code
// points above stay). An invalid UTF-8 sequence ends the mapping: the bytes from there on
// are kept as they are.
std::string upperCaseText(std::string_view text);

} // namespace OVN::DB
