#include "tdsp/util/String.h"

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
