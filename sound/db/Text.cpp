#include "sound/db/Text.h"

#include "platform/TextConversion.h"

#include <cstdint>

namespace OVN::DB {

namespace {

// Length of the longest prefix made of whole, valid UTF-8 sequences.
size_t validUtf8Prefix(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length;
        uint32_t cp;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4;
            cp = lead & 0x07;
        } else {
            return i;
        }
        if (text.size() - i < length)
            return i;
        for (size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if ((byte & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (byte & 0x3F);
        }
        const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
        if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return i;
        i += length;
    }
    return i;
}

} // namespace

std::string upperCaseText(std::string_view text)
{
    std::string out(text);
    const size_t valid = validUtf8Prefix(out);
    if (valid > 0)
        OVN::GP::toUpperUtf8(out, 0, valid);
    return out;
}

} // namespace OVN::DB
