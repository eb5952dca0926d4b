#include "platform/TextConversion.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <iconv.h>
#include <locale.h>
#include <sstream>
#include <stdexcept>
#include <wctype.h>

namespace OVN::GP {

namespace {

constexpr size_t npos = std::string::npos;

const char* const kInvalidUtf8Message =
    "Invalid UTF-8 sequence encountered while trying to encode UTF-32 character";

[[noreturn]] void throwInvalidCodePoint(uint32_t value)
{
    std::ostringstream message;
    message << "Invalid UTF-32 code point U+" << std::showbase << std::hex << value
            << " encountered while trying to encode UTF-16 sequence";
    throw std::out_of_range(message.str());
}

size_t utf16Length(const char16_t* units)
{
    size_t length = 0;
    while (units[length] != 0)
        ++length;
    return length;
}

size_t encodedLength(uint32_t cp)
{
    if (cp < 0x80)
        return 1;
    if (cp < 0x800)
        return 2;
    if (cp < 0x10000)
        return 3;
    return 4;
}

// Writes the UTF-8 form of cp (at most U+10FFFF) to out; returns the byte count.
size_t encodeUtf8(uint32_t cp, char* out)
{
    if (cp > 0x10FFFF)
        throwInvalidCodePoint(cp);
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

void appendCodePoint(std::string& out, uint32_t cp)
{
    char bytes[4];
    out.append(bytes, encodeUtf8(cp, bytes));
}

// Strict decoding for the code-point walkers: a continuation byte where a character should
// start, a sequence cut short by `end`, an overlong form, a surrogate or a value above
// U+10FFFF throws std::out_of_range. Advances `i` past the character.
uint32_t decodeStrict(const std::string& text, size_t& i, size_t end)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length;
    uint32_t cp;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if (lead >= 0xC0 && lead < 0xE0) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        cp = lead & 0x07;
    } else {
        throw std::out_of_range(kInvalidUtf8Message);
    }
    if (end - i < length)
        throw std::out_of_range(kInvalidUtf8Message);
    for (size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[i + k]);
        if ((byte & 0xC0) != 0x80)
            throw std::out_of_range(kInvalidUtf8Message);
        cp = (cp << 6) | (byte & 0x3F);
    }
    if (encodedLength(cp) != length || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        throw std::out_of_range(kInvalidUtf8Message);
    i += length;
    return cp;
}

// Lenient UTF-8 decoding: reads one character at i into cp and returns true, or skips one
// maximal ill-formed subpart (the longest start of a valid sequence, at least one byte) and
// returns false. Only the ill-formed bytes are lost, never the character after them.
bool decodeLenient(const unsigned char* p, size_t length, size_t& i, uint32_t& cp)
{
    const unsigned char lead = p[i];
    if (lead < 0x80) {
        cp = lead;
        ++i;
        return true;
    }
    size_t need = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // overlong
        if (lead == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        ++i;
        return false;
    }
    size_t k = 1;
    for (; k <= need; ++k) {
        if (i + k >= length)
            break;
        const unsigned char byte = p[i + k];
        const bool fits = k == 1 ? (byte >= low && byte <= high) : (byte >= 0x80 && byte <= 0xBF);
        if (!fits)
            break;
        cp = (cp << 6) | (byte & 0x3F);
    }
    i += k;
    return k == need + 1;
}

// UTF-8 with every ill-formed subpart replaced by `replacement` (empty: dropped).
std::string cleanUtf8(const char* bytes, size_t length, const char* replacement)
{
    std::string out;
    out.reserve(length);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length) {
        const size_t start = i;
        uint32_t cp;
        if (decodeLenient(p, length, i, cp))
            out.append(bytes + start, i - start);
        else
            out.append(replacement);
    }
    return out;
}

std::u16string utf8ToUtf16(const char* bytes, size_t length)
{
    std::u16string out;
    out.reserve(length);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length) {
        uint32_t cp;
        if (!decodeLenient(p, length, i, cp))
            continue;
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
    }
    return out;
}

// Appends UTF-16 as UTF-8; a surrogate without its partner is dropped on its own.
void appendUtf16(std::string& out, const char16_t* units, size_t count)
{
    out.reserve(out.size() + count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            const bool pair = cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
            if (!pair)
                continue;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        }
        appendCodePoint(out, cp);
    }
}

// Converts single-byte or UTF-7 text with iconv. Bytes iconv cannot map are handled the way
// the system conversion without flags handles them: the five holes of Windows-1252 become the
// C1 controls of the same value, anything else is dropped.
std::string convertWithIconv(const char* charset, const char* bytes, size_t length, bool latin1Holes)
{
    iconv_t cd = ::iconv_open("UTF-8", charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out;
    char buffer[4096];
    char* in = const_cast<char*>(bytes);
    size_t inLeft = length;
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (result != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        if (errno == EILSEQ) {
            if (latin1Holes)
                appendCodePoint(out, static_cast<unsigned char>(*in));
            ++in;
            --inLeft;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        break; // EINVAL: an incomplete sequence at the end is dropped
    }
    // Flush any pending shift state (UTF-7).
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    ::iconv_close(cd);
    return out;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

locale_t utf8CaseLocale()
{
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (locale_t l = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0)))
                return l;
        }
        return static_cast<locale_t>(0);
    }();
    return locale;
}

uint32_t mapCase(uint32_t cp, bool upper)
{
    if (cp >= 0x10000)
        return cp;
    const locale_t locale = utf8CaseLocale();
    const auto wc = static_cast<wint_t>(cp);
    if (locale != static_cast<locale_t>(0))
        return static_cast<uint32_t>(upper ? ::towupper_l(wc, locale) : ::towlower_l(wc, locale));
    return static_cast<uint32_t>(upper ? std::towupper(wc) : std::towlower(wc));
}

} // namespace

// ---- UTF-8 <-> UTF-16 ----

std::u16string utf8ToWide(const std::string& text)
{
    return utf8ToUtf16(text.data(), text.size());
}

std::u16string utf8ToWide(const char* text)
{
    if (!text)
        return {};
    return utf8ToUtf16(text, std::strlen(text));
}

std::string wideToUtf8(const std::u16string& text)
{
    std::string out;
    appendUtf16(out, text.data(), text.size());
    return out;
}

std::string wideToUtf8(const char16_t* text)
{
    if (!text)
        return {};
    std::string out;
    appendUtf16(out, text, utf16Length(text));
    return out;
}

std::string wideToUtf8(const char16_t* units, size_t count)
{
    std::string out;
    if (units && count != 0)
        appendUtf16(out, units, count);
    return out;
}

// ---- legacy text ----

std::string decodeToUtf8(const char* bytes, size_t length, uint32_t code)
{
    std::string out;
    if (!bytes || length == 0)
        return out;
    switch (code) {
    case 4: {
        std::string decoded;
        decoded.reserve(length);
        for (size_t i = 0; i < length; ++i) {
            if (bytes[i] == '%' && i + 2 < length) {
                const int high = hexDigitValue(bytes[i + 1]);
                const int low = hexDigitValue(bytes[i + 2]);
                if (high >= 0 && low >= 0) {
                    decoded.push_back(static_cast<char>(high * 16 + low));
                    i += 2;
                    continue;
                }
            }
            decoded.push_back(bytes[i]);
        }
        appendUtf8Bytes(out, decoded.data(), decoded.size());
        return out;
    }
    case 6:
        appendUtf8Bytes(out, bytes, length);
        return out;
    default:
        break;
    }
    // The system conversions take the text as NUL-terminated: they stop at the first NUL.
    const size_t used = ::strnlen(bytes, length);
    switch (code) {
    case 0:
    case 1: // the ANSI code page of a Western system
    case 3:
        return convertWithIconv("CP1252", bytes, used, true);
    case 2: {
        // glibc's table differs from the system's in two places: 0xC6 is the increment sign
        // (not Greek capital delta) and 0xF0 is U+F8FF (not U+E01E). Neither output can come
        // from any other byte, so they are swapped afterwards.
        std::string text = convertWithIconv("MACINTOSH", bytes, used, false);
        replaceAll(text, "\xCE\x94", "\xE2\x88\x86");
        replaceAll(text, "\xEE\x80\x9E", "\xEF\xA3\xBF");
        return text;
    }
    case 5:
        return convertWithIconv("UTF-7", bytes, used, false);
    default:
        return cleanUtf8(bytes, used, "\xEF\xBF\xBD");
    }
}

void appendUtf8Bytes(std::string& out, const char* bytes, size_t count)
{
    if (!bytes || count == 0)
        return;
    if (count == npos) {
        out.append(bytes);
        return;
    }
    out += cleanUtf8(bytes, count, "");
}

void appendUtf16AsUtf8(std::string& out, const char16_t* units, size_t count)
{
    if (!units || count == 0)
        return;
    if (count == npos)
        count = utf16Length(units);
    appendUtf16(out, units, count);
}

// ---- case mapping ----

void transformUtf8CodePoints(std::string& text, size_t pos, size_t count, CodePointMap map)
{
    if (pos > text.size())
        return;
    const size_t end = count > text.size() - pos ? text.size() : pos + count;
    size_t i = pos;
    while (i < end) {
        const size_t start = i;
        const uint32_t mapped = map(decodeStrict(text, i, end));
        if (encodedLength(mapped) == i - start) {
            encodeUtf8(mapped, &text[start]);
            continue;
        }
        // The byte length changes from here on: rebuild the text.
        std::string rebuilt;
        rebuilt.reserve(text.size() + 4);
        rebuilt.append(text, 0, start);
        appendCodePoint(rebuilt, mapped);
        while (i < end)
            appendCodePoint(rebuilt, map(decodeStrict(text, i, end)));
        rebuilt.append(text, end, npos);
        text.swap(rebuilt);
        return;
    }
}

uint32_t upperCodePoint(uint32_t cp)
{
    return mapCase(cp, true);
}

uint32_t lowerCodePoint(uint32_t cp)
{
    return mapCase(cp, false);
}

void toUpperUtf8(std::string& text)
{
    transformUtf8CodePoints(text, 0, npos, upperCodePoint);
}

void toUpperUtf8(std::string& text, size_t pos, size_t count)
{
    transformUtf8CodePoints(text, pos, count, upperCodePoint);
}

void toLowerUtf8(std::string& text)
{
    transformUtf8CodePoints(text, 0, npos, lowerCodePoint);
}

size_t matchLengthUtf8(const std::string& text, size_t pos, const std::string& other, bool caseSensitive)
{
    if (pos >= text.size() || other.empty())
        return 0;
    size_t i = pos;
    size_t j = 0;
    while (i < text.size() && j < other.size()) {
        size_t nextI = i;
        size_t nextJ = j;
        uint32_t a = decodeStrict(text, nextI, text.size());
        uint32_t b = decodeStrict(other, nextJ, other.size());
        if (!caseSensitive) {
            a = upperCodePoint(a);
            b = upperCodePoint(b);
        }
        if (a != b)
            break;
        i = nextI;
        j = nextJ;
    }
    return i - pos;
}

// ---- ASCII ----

bool isPlainAscii(const std::string& text)
{
    if (text.empty())
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 1 && byte <= 127;
    });
}

std::string asciiOnly(const char* text, size_t length)
{
    if (!text)
        return {};
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0 || byte > 127)
            return {};
    }
    return std::string(text, length);
}

std::string asciiOnly(const std::string& text)
{
    return asciiOnly(text.data(), text.size());
}

std::string asciiOnly(const char* text)
{
    return text ? asciiOnly(text, std::strlen(text)) : std::string();
}

// ---- numbers ----

template <class T>
void parseNumberAt(const std::string& text, T& out, bool& ok, size_t& end, size_t pos, bool hex)
{
    const std::string ascii = asciiOnly(text);
    std::istringstream stream(ascii);
    if (pos != 0)
        stream.seekg(static_cast<std::streamoff>(pos));
    if (hex)
        stream >> std::hex;
    T value{};
    stream >> value;
    ok = !stream.fail();
    if (!ok) {
        end = npos;
        return;
    }
    out = value;
    if (stream.eof()) {
        end = text.size();
        return;
    }
    end = static_cast<size_t>(stream.tellg());
}

template void parseNumberAt<float>(const std::string&, float&, bool&, size_t&, size_t, bool);
template void parseNumberAt<unsigned>(const std::string&, unsigned&, bool&, size_t&, size_t, bool);

size_t parseFloatAt(const std::string& text, float& out, size_t pos)
{
    bool ok = false;
    size_t end = npos;
    parseNumberAt(text, out, ok, end, pos, false);
    return ok ? end : npos;
}

size_t parseUIntAt(const std::string& text, unsigned& out, size_t pos)
{
    bool ok = false;
    size_t end = npos;
    parseNumberAt(text, out, ok, end, pos, false);
    return ok ? end : npos;
}

size_t parseHexAt(const std::string& text, uint32_t& out, size_t pos)
{
    if (pos >= text.size())
        return npos;
    const char* start = text.c_str() + pos;
    char* stop = nullptr;
    errno = 0;
    const long long value = std::strtoll(start, &stop, 16);
    if (errno != 0 || stop == start)
        return npos;
    out = static_cast<uint32_t>(value);
    return static_cast<size_t>(stop - start);
}

size_t nextToken(const std::string& text, const std::string& delimiters, std::string& token, size_t pos,
                 bool skipEmpty)
{
    while (pos < text.size()) {
        const size_t at = delimiters.empty() ? npos : text.find_first_of(delimiters, pos);
        if (skipEmpty && at == pos) {
            ++pos;
            continue;
        }
        token.assign(text, pos, at == npos ? npos : at - pos);
        return at;
    }
    token.clear();
    return npos;
}

// ---- editing ----

void replaceChar(std::string& text, char oldByte, char newByte)
{
    std::replace(text.begin(), text.end(), oldByte, newByte);
}

void replaceCharWithString(std::string& text, char byte, const std::string& replacement)
{
    size_t at = text.find(byte);
    while (at != npos) {
        text.replace(at, 1, replacement);
        at = text.find(byte, at + replacement.size());
    }
}

void replaceAll(std::string& text, const std::string& pattern, const std::string& replacement)
{
    if (pattern.empty())
        return;
    size_t at = text.find(pattern);
    while (at != npos) {
        text.replace(at, pattern.size(), replacement);
        at = text.find(pattern, at + replacement.size());
    }
}

void replaceRange(std::string& text, size_t pos, size_t count, const std::string& replacement)
{
    if (pos >= text.size())
        return;
    text.replace(pos, std::min(count, text.size() - pos), replacement);
}

void eraseRunAt(std::string& text, char byte, size_t pos)
{
    if (pos >= text.size() || text[pos] != byte)
        return;
    size_t stop = text.find_first_not_of(byte, pos);
    text.erase(pos, stop == npos ? npos : stop - pos);
}

void trimTrailingChar(std::string& text, char byte)
{
    if (text.size() <= 1)
        return;
    const size_t last = text.find_last_not_of(byte);
    text.resize(last == npos ? 1 : last + 1);
}

void trimCharacters(std::string& text, const std::string& set, bool left, bool right)
{
    if (text.empty() || set.empty() || (!left && !right))
        return;
    if (right) {
        const size_t last = text.find_last_not_of(set);
        if (last == npos) {
            text.clear();
            return;
        }
        text.resize(last + 1);
    }
    if (left) {
        const size_t first = text.find_first_not_of(set);
        if (first == npos) {
            text.clear();
            return;
        }
        text.erase(0, first);
    }
}

void trimWhitespace(std::string& text, bool lineBreaks, bool tabs, bool left, bool right)
{
    std::string set = " ";
    if (lineBreaks)
        set += "\n\f\r\x1c\x1d\x1e\x1f";
    if (tabs)
        set += "\t\v";
    trimCharacters(text, set, left, right);
}

void appendHexUpper(std::string& text, uint32_t value, unsigned minDigits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    char digits[8];
    size_t count = 0;
    do {
        digits[count++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    if (minDigits > count)
        text.append(minDigits - count, '0');
    while (count > 0)
        text.push_back(digits[--count]);
}

} // namespace OVN::GP
