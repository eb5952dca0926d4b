#include "engine/tools/Toolbox.h"

#include <cstdint>
#include <stdexcept>

namespace OVN::VLTR::TOOLS {

namespace {

[[noreturn]] void invalidSequence()
{
    throw std::out_of_range("Invalid UTF-8 sequence encountered while trying to encode UTF-32 character");
}

// Byte length of the well-formed sequence starting at pos.
size_t sequenceLength(const std::string& text, size_t pos)
{
    const auto lead = static_cast<uint8_t>(text[pos]);
    size_t length;
    uint32_t codePoint;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        invalidSequence(); // a continuation byte or an invalid lead byte
    }
    if (text.size() - pos < length)
        invalidSequence();
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<uint8_t>(text[pos + i]);
        if ((byte & 0xC0) != 0x80)
            invalidSequence();
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kMinimum[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        invalidSequence();
    return length;
}

} // namespace

size_t Toolbox::utf8Length(const std::string& text)
{
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); pos += sequenceLength(text, pos))
        ++count;
    return count;
}

size_t Toolbox::utf8Offset(const std::string& text, size_t count)
{
    size_t pos = 0;
    for (size_t i = 0; i < count && pos < text.size(); ++i)
        pos += sequenceLength(text, pos);
    return pos;
}

std::string Toolbox::cropStringAppendEllipsis(const std::string& text, size_t maximum)
{
    static constexpr size_t kEllipsisLength = 3;
    if (utf8Length(text) <= maximum)
        return text;
    const size_t keep = maximum > kEllipsisLength ? maximum - kEllipsisLength : 0;
    return text.substr(0, utf8Offset(text, keep)) + "...";
}

} // namespace OVN::VLTR::TOOLS
