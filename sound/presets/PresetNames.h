#pragma once
// Fixed names of the preset manager: the rack-preset file extension, the product name of the
// older product generation and the two special collection names. Free functions; any thread.

#include <string>

namespace OVN::PM::MGR {

// The first extension of the rack-preset file kind.
inline constexpr const char* kRackPresetExtension = "vtqr";

// "Vellatone 4"; lives for the process.
const std::string& legacyProductName();
// True exactly for "curated" and "UserSpace" (byte-wise, case-sensitive).
bool isSpecialCollectionName(const std::string& text);
// Whether a preset name stays one file name inside a preset folder: no separator or NUL
// byte that would lead the path out of the folder.
bool isPlainFileName(const std::string& name);

} // namespace OVN::PM::MGR
