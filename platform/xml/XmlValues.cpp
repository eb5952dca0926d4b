#include "platform/xml/XmlValues.h"

#include "platform/Base64.h"
#include "platform/TextConversion.h"

#include <fmt/format.h>

#include <cstring>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace OVN::XML {

namespace {

// Formatted stream input in the "C" locale: leading white space, sign and digits up to the
// first other character; a failed read leaves 0, an out-of-range one the type's limit.
template <class Number>
Number readNumber(const std::string& value)
{
    if (!GP::isPlainAscii(value))
        return 0;
    std::istringstream input(value);
    input.imbue(std::locale::classic());
    Number number = 0;
    input >> number;
    return number;
}

} // namespace

int toInt(const std::string& value)
{
    return readNumber<int>(value);
}

uint32_t toUInt(const std::string& value)
{
    return readNumber<uint32_t>(value);
}

float toFloat(const std::string& value)
{
    return readNumber<float>(value);
}

void assignInt(std::string& value, int number)
{
    value = std::to_string(number);
}

void assignUInt(std::string& value, uint32_t number)
{
    value = std::to_string(number);
}

void assignFloat(std::string& value, float number)
{
    // Same text as printf's "%f" (the float promoted to double), but never with the
    // decimal separator of the process locale.
    value = fmt::format("{:f}", static_cast<double>(number));
}

void assignBase64(std::string& value, const void* bytes, uint32_t size)
{
    value = GP::base64Encode(bytes, size);
}

bool decodeBase64(const std::string& value, void* destination, uint32_t destinationSize)
{
    std::vector<uint8_t> decoded;
    try {
        decoded = GP::base64Decode(value.data(), value.size());
    } catch (const std::logic_error&) {
        return false;
    }
    if (decoded.size() > destinationSize)
        return false;
    if (!decoded.empty())
        std::memcpy(destination, decoded.data(), decoded.size());
    return true;
}

} // namespace OVN::XML
