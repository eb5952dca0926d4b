#pragma once
// Inside the registry stand-in: UTF-8/UTF-16 conversion that refuses malformed text (the hive
// stores UTF-8, so a lone surrogate cannot be kept and is an error, not silently dropped), and
// the comparison of key and value names. Free functions; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace vt::sys::registry::detail {

// False (out unspecified) on malformed input.
bool utf16ToUtf8(std::u16string_view text, std::string& out);
bool utf8ToUtf16(std::string_view text, std::u16string& out);

bool isValidUtf8(std::string_view text);
// UTF-16 code units that valid UTF-8 text needs.
size_t utf16Length(std::string_view utf8);

// Names compare without regard to the letter case of ASCII letters (other characters compare
// exactly), so "Software" and "SOFTWARE" are one key, as in the registry.
bool sameName(std::string_view a, std::string_view b);

} // namespace vt::sys::registry::detail
