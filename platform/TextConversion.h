#pragma once
// Text toolbox of the platform library: text is UTF-8 in std::string; UTF-16 (std::u16string)
// only where a file field or an outside interface needs it. Free functions, no state,
// reentrant.

#include <cstddef>
#include <cstdint>
#include <string>

namespace OVN::GP {

// UTF-8 <-> UTF-16. Malformed sequences (broken UTF-8, lone surrogates) are dropped.
std::u16string utf8ToWide(const std::string& text);
std::u16string utf8ToWide(const char* text);
std::string wideToUtf8(const std::u16string& text);
std::string wideToUtf8(const char16_t* text);
std::string wideToUtf8(const char16_t* units, size_t count);

// Legacy texts: code 0/3 = Windows-1252, 1 = ANSI, 2 = Mac Roman, 4 = percent-encoded,
// 5 = UTF-7, 6 = UTF-8 (validated), 7+ = UTF-8 through the system conversion.
std::string decodeToUtf8(const char* bytes, size_t length, uint32_t code);
void appendUtf8Bytes(std::string& out, const char* bytes, size_t count);
void appendUtf16AsUtf8(std::string& out, const char16_t* units, size_t count);

// Case mapping per code point, in place. Throw std::out_of_range on invalid UTF-8.
using CodePointMap = uint32_t (*)(uint32_t);
void transformUtf8CodePoints(std::string& text, size_t pos, size_t count, CodePointMap map);
uint32_t upperCodePoint(uint32_t cp);
uint32_t lowerCodePoint(uint32_t cp);
void toUpperUtf8(std::string& text);
void toUpperUtf8(std::string& text, size_t pos, size_t count);
void toLowerUtf8(std::string& text);

// Bytes of text from pos that match a prefix of other, code point by code point.
size_t matchLengthUtf8(const std::string& text, size_t pos, const std::string& other, bool caseSensitive);

bool isPlainAscii(const std::string& text);
std::string asciiOnly(const std::string& text);
std::string asciiOnly(const char* text);
std::string asciiOnly(const char* text, size_t length);

// Extracts a T at pos with a string stream over asciiOnly(text). ok: the extraction
// succeeded; end: the position after it (text length at the end of the text), npos on
// failure; out written only on success. Instantiated for float and unsigned.
template <class T>
void parseNumberAt(const std::string& text, T& out, bool& ok, size_t& end, size_t pos, bool hex);

// Number at a position: index just after the number, or npos (out untouched).
size_t parseFloatAt(const std::string& text, float& out, size_t pos);
size_t parseUIntAt(const std::string& text, unsigned& out, size_t pos);
// Characters consumed by a hexadecimal number at pos, or npos.
size_t parseHexAt(const std::string& text, uint32_t& out, size_t pos);
size_t nextToken(const std::string& text, const std::string& delimiters, std::string& token, size_t pos,
                 bool skipEmpty);

void replaceChar(std::string& text, char oldByte, char newByte);
void replaceCharWithString(std::string& text, char byte, const std::string& replacement);
void replaceAll(std::string& text, const std::string& pattern, const std::string& replacement);
void replaceRange(std::string& text, size_t pos, size_t count, const std::string& replacement);
void eraseRunAt(std::string& text, char byte, size_t pos);
void trimTrailingChar(std::string& text, char byte);
void trimCharacters(std::string& text, const std::string& set, bool left, bool right);
void trimWhitespace(std::string& text, bool lineBreaks, bool tabs, bool left, bool right);
void appendHexUpper(std::string& text, uint32_t value, unsigned minDigits);

} // namespace OVN::GP
