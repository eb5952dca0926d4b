#include "tdsp/util/String.h"

#include "tdsp/util/UserDecimalSeparator.h"

#include <algorithm>
#include <clocale>

String String::arg(const String& argument) const
{
    // Find the lowest digit that follows a '%' anywhere in the text, then its first occurrence.
    int lowest = 10;
    std::size_t at = npos;
    for (std::size_t i = 0; i + 1 < size(); ++i) {
        const char c = (*this)[i];
        const char d = (*this)[i + 1];
        if (c == '%' && d >= '0' && d <= '9' && d - '0' < lowest) {
            lowest = d - '0';
            at = i;
        }
    }
    String result(*this);
    if (at == npos)
        result.append(argument);
    else
        result.replace(at, 2, argument);
    return result;
}

String String::number(std::uint32_t value) { return String(std::to_string(value)); }

String String::number(std::uint32_t value, NumberOptions options)
{
    String text(std::to_string(value));
    if (options.pad && text.size() < options.minWidth)
        text.insert(0, options.minWidth - text.size(), '0');
    return text;
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void trim(std::string& text)
{
    std::size_t begin = 0;
    while (begin < text.size() && isSpace(text[begin]))
        ++begin;
    std::size_t end = text.size();
    while (end > begin && isSpace(text[end - 1]))
        --end;
    text = text.substr(begin, end - begin);
}

// Maps the few non-ASCII number characters that users type (minus signs, ideographic and
// full-width points, full-width digits) to ASCII; every other byte is kept as it is.
std::string foldNumberCharacters(const std::string& text, char point)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (i + 2 < text.size() && (b0 == 0xE2 || b0 == 0xE3 || b0 == 0xEF)) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            const unsigned code = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
            const bool wellFormed = (b1 & 0xC0u) == 0x80u && (b2 & 0xC0u) == 0x80u;
            char replacement = 0;
            if (wellFormed) {
                if (code == 0x2212 || code == 0xFF0D)
                    replacement = '-';
                else if (code == 0x3002 || code == 0xFF0E)
                    replacement = point;
                else if (code >= 0xFF10 && code <= 0xFF19)
                    replacement = static_cast<char>('0' + (code - 0xFF10));
            }
            if (replacement != 0) {
                out.push_back(replacement);
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

} // namespace

String String::normalizeDecimalPoint() const
{
    if (empty())
        return *this;
    const std::lconv* conventions = std::localeconv();
    const char point = (conventions != nullptr && conventions->decimal_point != nullptr
                           && conventions->decimal_point[0] != '\0')
                           ? conventions->decimal_point[0]
                           : '.';
    std::string text(*this);
    for (const char separator : {'.', ',', Util::userDecimalSeparator()}) {
        if (separator == point)
            continue;
        trim(text);
        std::replace(text.begin(), text.end(), separator, point);
    }
    const bool hasHighBytes = std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) > 127;
    });
    if (hasHighBytes)
        text = foldNumberCharacters(text, point);
    return String(std::move(text));
}
