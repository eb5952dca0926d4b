#pragma once
// Text helpers of the stored sound information: escaping with a marker prefix, the sampler
// file-type words and the number texts of the special properties. Pure functions; any thread.

#include <cstdint>
#include <string>

namespace OVN::SOUND {

// The prefix followed by the text with every backslash doubled.
std::string escapeWithPrefix(const std::string& text, const std::string& prefix);
// "Samplora" followed by a word holding Multi (5), Bank (6), Instrument (7), Group (8) or
// Preset (9), tested in that order; false (out untouched) otherwise.
bool parseSamplerFileType(const std::string& text, int32_t& out);
// The word of a sampler file type 5 to 9; empty for any other value.
std::string samplerFileTypeWord(int32_t soundType);

// Optional white space, sign and "0x", then hexadecimal digits up to the first other
// character; the value must fit the signed 64-bit range; the low 32 bits are taken.
bool parseHexText32(const std::string& text, uint32_t& out);
// Optional sign, then only decimal digits; within the signed 32-bit range.
bool parseDecimalInt32(const std::string& text, int32_t& out);
// Optional sign, then only decimal digits; within 64 bits; "-" negates modulo 2^64.
bool parseDecimalUInt64(const std::string& text, uint64_t& out);

} // namespace OVN::SOUND
