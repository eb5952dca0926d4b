#include "sound/container/info/SoundInfoText.h"

#include "platform/TextConversion.h"

#include <limits>

namespace OVN::SOUND {

std::string escapeWithPrefix(const std::string& text, const std::string& prefix)
{
    std::string escaped = text;
    GP::replaceAll(escaped, "\\", "\\\\");
    return prefix + escaped;
}

bool parseSamplerFileType(const std::string& text, int32_t& out)
{
    static const std::string word = "Samplora";
    if (text.compare(0, word.size(), word) != 0)
        return false;
    const std::string rest = text.substr(word.size());
    static const struct {
        const char* word;
        int32_t type;
    } kinds[] = {{"Multi", 5}, {"Bank", 6}, {"Instrument", 7}, {"Group", 8}, {"Preset", 9}};
    for (const auto& kind : kinds) {
        if (rest.find(kind.word) != std::string::npos) {
            out = kind.type;
            return true;
        }
    }
    return false;
}

std::string samplerFileTypeWord(int32_t soundType)
{
    switch (soundType) {
    case 5: return "SamploraMulti";
    case 6: return "SamploraBank";
    case 7: return "SamploraInstrument";
    case 8: return "SamploraGroup";
    case 9: return "SamploraPreset";
    default: return {};
    }
}

namespace {

bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Sign and decimal digits filling the whole text; the magnitude in *magnitude.
bool decimalMagnitude(const std::string& text, bool& negative, uint64_t limit, uint64_t& magnitude)
{
    size_t i = 0;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return false;
    magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        const uint64_t digit = uint64_t(text[i] - '0');
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    return true;
}

} // namespace

bool parseHexText32(const std::string& text, uint32_t& out)
{
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && i + 2 < text.size()
        && hexDigit(text[i + 2]) >= 0)
        i += 2;
    const uint64_t limit = negative ? uint64_t(1) << 63 : uint64_t(std::numeric_limits<int64_t>::max());
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && hexDigit(text[i]) >= 0; ++i, ++digits) {
        if (value > (limit - uint64_t(hexDigit(text[i]))) / 16)
            return false;
        value = value * 16 + uint64_t(hexDigit(text[i]));
    }
    if (digits == 0)
        return false;
    out = static_cast<uint32_t>(negative ? uint64_t(0) - value : value);
    return true;
}

bool parseDecimalInt32(const std::string& text, int32_t& out)
{
    bool negative = false;
    uint64_t magnitude = 0;
    if (!decimalMagnitude(text, negative, uint64_t(std::numeric_limits<int32_t>::max()) + 1, magnitude))
        return false;
    if (!negative && magnitude > uint64_t(std::numeric_limits<int32_t>::max()))
        return false;
    out = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return true;
}

bool parseDecimalUInt64(const std::string& text, uint64_t& out)
{
    bool negative = false;
    uint64_t magnitude = 0;
    if (!decimalMagnitude(text, negative, std::numeric_limits<uint64_t>::max(), magnitude))
        return false;
    out = negative ? uint64_t(0) - magnitude : magnitude;
    return true;
}

} // namespace OVN::SOUND
