#include "platform/Base64.h"

#include <array>
#include <stdexcept>

namespace OVN::GP {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalid = 0xFF;
constexpr char kPad = '=';

constexpr std::array<uint8_t, 256> makeDecodeTable()
{
    std::array<uint8_t, 256> table{};
    for (auto& v : table)
        v = kInvalid;
    for (uint8_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<uint8_t, 256> kDecodeTable = makeDecodeTable();

// Decodes a text whose length is a multiple of 4. Padding may only close the last quantum
// ("xx==" or "xxx="); anything outside the alphabet, or padding elsewhere, is bad input.
bool decodeQuanta(const char* text, size_t length, std::vector<uint8_t>& out)
{
    for (size_t pos = 0; pos < length; pos += 4) {
        const bool last = pos + 4 == length;
        uint8_t v[4];
        size_t digits = 4;
        for (size_t i = 0; i < 4; ++i) {
            const char c = text[pos + i];
            if (c == kPad && last && i >= 2) {
                // "x=" followed by a digit is not padding: every character after the first
                // pad must be a pad as well.
                if (i == 2 && text[pos + 3] != kPad)
                    return false;
                digits = i;
                break;
            }
            v[i] = kDecodeTable[static_cast<unsigned char>(c)];
            if (v[i] == kInvalid)
                return false;
        }
        out.push_back(static_cast<uint8_t>((v[0] << 2) | (v[1] >> 4)));
        if (digits >= 3)
            out.push_back(static_cast<uint8_t>((v[1] << 4) | (v[2] >> 2)));
        if (digits == 4)
            out.push_back(static_cast<uint8_t>((v[2] << 6) | v[3]));
    }
    return true;
}

} // namespace

std::string base64Encode(const void* data, size_t size)
{
    const auto* in = static_cast<const uint8_t*>(data);
    std::string out;
    if (size == 0 || in == nullptr)
        return out;
    out.reserve((size + 2) / 3 * 4);

    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t n = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const size_t rest = size - i;
    if (rest == 1) {
        const uint32_t n = uint32_t(in[i]) << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kPad;
        out += kPad;
    } else if (rest == 2) {
        const uint32_t n = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kPad;
    }
    return out;
}

std::vector<uint8_t> base64Decode(const char* text, size_t length)
{
    if (length % 4 != 0)
        throw std::logic_error("error: missing padding in base64 input string");
    std::vector<uint8_t> out;
    if (length == 0)
        return out;
    if (text == nullptr)
        throw std::logic_error("error: base64 decode error");
    out.reserve(length / 4 * 3);
    if (!decodeQuanta(text, length, out))
        throw std::logic_error("error: base64 decode error");
    return out;
}

} // namespace OVN::GP
