#pragma once
// Conversions between the UTF-8 texts of attributes and elements and numbers or byte
// blocks. Free functions without state; any thread.
//
// Numbers are decimal text in the "C" locale; floats use six fixed decimals ("%f");
// byte blocks are base64 text.

#include <cstdint>
#include <string>

namespace OVN::XML {

// A value that is empty or holds a byte outside 1..127 is not parsed and gives 0.
// Otherwise leading white space is skipped and the longest leading number is read;
// text without a leading number gives 0, an out-of-range number the nearest limit.
int toInt(const std::string& value);
uint32_t toUInt(const std::string& value);
float toFloat(const std::string& value);

void assignInt(std::string& value, int number);
void assignUInt(std::string& value, uint32_t number);
void assignFloat(std::string& value, float number);
void assignBase64(std::string& value, const void* bytes, uint32_t size);

// Decodes base64 text into destination. False (destination untouched) when the text does
// not decode or decodes to more than destinationSize bytes. The decoded size is not
// reported: callers size the destination exactly.
bool decodeBase64(const std::string& value, void* destination, uint32_t destinationSize);

} // namespace OVN::XML
