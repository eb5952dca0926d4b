#include "platform/TextConversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

using namespace OVN::GP;

namespace {

constexpr size_t npos = std::string::npos;

std::string hexOf(const std::string& bytes)
{
    std::string out;
    for (unsigned char b : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        out += digits;
    }
    return out;
}

// Runs a Python expression over the bytes given as hex and returns its hex result.
std::string python(const std::string& expression, const std::string& inputHex)
{
    const std::string command = std::string(VT_PYTHON) + " -c \"import sys; b=bytes.fromhex('" + inputHex +
                                "'); sys.stdout.write((" + expression + ").hex())\"";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    std::string out;
    char buffer[512];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    ::pclose(pipe);
    return out;
}

} // namespace

// ---- UTF-8 <-> UTF-16 ----

TEST(TextConversion, Utf8ToWide)
{
    struct Case {
        std::string in;
        std::u16string out;
    };
    const Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)}, // the whole length, NUL included
        {"\xC3\xA9", u"\u00E9"},
        {"\xF0\x9F\x8E\xB8", u"\U0001F3B8"},
        {"\xEF\xBB\xBFx", u"\uFEFFx"},   // a byte-order mark is an ordinary character
        {"a\xC3" "b", u"ab"},           // cut-short sequence: only it is dropped
        {"a\x80\xBF" "b", u"ab"},       // stray continuation bytes
        {"a\xC0\x80" "b", u"ab"},       // overlong
        {"a\xED\xA0\x80" "b", u"ab"},   // encoded surrogate
        {"a\xF4\x90\x80\x80" "b", u"ab"}, // above U+10FFFF
        {"a\xE2\x82", u"a"},             // cut short at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hexOf(c.in));
        EXPECT_EQ(utf8ToWide(c.in), c.out);
    }
    EXPECT_EQ(utf8ToWide(static_cast<const char*>("a\0b")), u"a");
    EXPECT_EQ(utf8ToWide(static_cast<const char*>(nullptr)), u"");
}

TEST(TextConversion, WideToUtf8)
{
    struct Case {
        std::u16string in;
        std::string out;
    };
    const Case cases[] = {
        {u"", ""},
        {u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
        {u"\U0001F3B8", "\xF0\x9F\x8E\xB8"}, // a pair becomes one 4-byte sequence
        {std::u16string(u"a\xD800" "b", 3), "ab"},  // lone high surrogate
        {std::u16string(u"a\xDC00" "b", 3), "ab"},  // lone low surrogate
        {std::u16string(u"a\xD800", 2), "a"},       // high surrogate at the end
        {std::u16string(u"\xDC00\xD800", 2), ""},   // a reversed pair is two lone surrogates
        {std::u16string(u"x\0y", 3), std::string("x\0y", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(wideToUtf8(c.in), c.out);
        EXPECT_EQ(wideToUtf8(c.in.data(), c.in.size()), c.out);
    }
    EXPECT_EQ(wideToUtf8(u"ab\0c"), "ab");
    EXPECT_EQ(wideToUtf8(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(wideToUtf8(nullptr, 3), "");
}

// Python's UTF-16 codec as the outside reference for every code point class.
TEST(TextConversion, MatchesPythonUtf16)
{
    const std::string text = "A\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF";
    const std::u16string wide = utf8ToWide(text);
    const std::string wideBytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    EXPECT_EQ(hexOf(wideBytes), python("b.decode('utf-8').encode('utf-16-le')", hexOf(text)));
    EXPECT_EQ(wideToUtf8(wide), text);
}

// ---- legacy text ----

TEST(TextConversion, DecodeToUtf8)
{
    struct Case {
        const char* name;
        std::string in;
        uint32_t code;
        std::string out;
    };
    const Case cases[] = {
        {"1252", "caf\xE9 \x80 \x9F", 0, "caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8"},
        {"1252 hole", "\x81", 3, "\xC2\x81"},
        {"ANSI", "\xE9", 1, "\xC3\xA9"},
        {"Mac", "\xD5\x8E", 2, "\xE2\x80\x99\xC3\xA9"},
        {"stops at NUL", std::string("ab\0cd", 5), 0, "ab"},
        {"percent", "a%41%2", 4, "aA%2"},
        {"percent invalid digits", "%zz", 4, "%zz"},
        {"percent lower case", "caf%c3%a9", 4, "caf\xC3\xA9"},
        {"percent upper case", "caf%C3%A9", 4, "caf\xC3\xA9"},
        {"percent not UTF-8", "caf%E9", 4, "caf"},
        {"percent at end", "x%", 4, "x%"},
        {"UTF-7", "Hi Mom -+Jjo--!", 5, "Hi Mom -\xE2\x98\xBA-!"},
        {"UTF-8 validated", "a\xC3" "b\xC3\xA9", 6, "ab\xC3\xA9"},
        {"UTF-8 keeps NUL", std::string("a\0b", 3), 6, std::string("a\0b", 3)},
        {"UTF-8 system", "a\xC3" "b\xC3\xA9", 7, "a\xEF\xBF\xBD" "b\xC3\xA9"},
        {"UTF-8 system high code", "\xFF", 1000, "\xEF\xBF\xBD"},
        {"empty", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeToUtf8(c.in.c_str(), c.in.size(), c.code), c.out);
    }
}

// The system's UTF-8 conversion replaces each maximal ill-formed subpart with U+FFFD, as
// Python's "replace" error handler does.
TEST(TextConversion, Utf8SubstitutionMatchesPython)
{
    const std::string inputs[] = {
        "\x80", "\xC3", "a\xE2\x82z", "\xF0\x80\x80", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80",
        "\xF8\x88\x80\x80\x80", "\xE0\x9F\xBF", "ok \xC3\xA9 \xF0\x9F\x8E", "\xFE\xFF",
    };
    for (const std::string& in : inputs) {
        SCOPED_TRACE(hexOf(in));
        EXPECT_EQ(hexOf(decodeToUtf8(in.c_str(), in.size(), 7)),
                  python("b.decode('utf-8', 'replace').encode('utf-8')", hexOf(in)));
    }
}

TEST(TextConversion, MacRomanMatchesPython)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(hexOf(decodeToUtf8(all.c_str(), all.size(), 2)), python("b.decode('mac-roman').encode('utf-8')", hexOf(all)));
    // Python's cp1252 leaves the five holes undefined; the system maps them to C1 controls.
    EXPECT_EQ(hexOf(decodeToUtf8(all.c_str(), all.size(), 0)),
              python("b''.join(bytes([c]).decode('cp1252', 'ignore').encode('utf-8') or chr(c).encode('utf-8') "
                     "for c in b)",
                     hexOf(all)));
}

TEST(TextConversion, AppendHelpers)
{
    std::string out = "x";
    appendUtf8Bytes(out, "a\xC3" "b", 3);
    EXPECT_EQ(out, "xab");
    appendUtf8Bytes(out, "\xC3\xA9\0z", npos); // up to the NUL, unchanged
    EXPECT_EQ(out, "xab\xC3\xA9");
    appendUtf8Bytes(out, nullptr, 5);
    appendUtf8Bytes(out, "q", 0);
    EXPECT_EQ(out, "xab\xC3\xA9");

    std::string wide = "-";
    appendUtf16AsUtf8(wide, u"\u00E9\U0001F3B8\0z", npos);
    EXPECT_EQ(wide, "-\xC3\xA9\xF0\x9F\x8E\xB8");
    appendUtf16AsUtf8(wide, u"z", 0);
    appendUtf16AsUtf8(wide, nullptr, 1);
    const char16_t lone[] = {0xD800, u'k'};
    appendUtf16AsUtf8(wide, lone, 2);
    EXPECT_EQ(wide, "-\xC3\xA9\xF0\x9F\x8E\xB8k");
}

// ---- case mapping ----

TEST(TextConversion, CaseMapping)
{
    struct Case {
        std::string in;
        bool upper;
        std::string out;
    };
    const Case cases[] = {
        {"", true, ""},
        {"abc XYZ 09", true, "ABC XYZ 09"},
        {"caf\xC3\xA9", true, "CAF\xC3\x89"},                  // e acute
        {"\xC3\xBF", true, "\xC5\xB8"},                        // y diaeresis: U+00FF -> U+0178
        {"\xD0\xB4\xCE\xB1", true, "\xD0\x94\xCE\x91"},        // Cyrillic and Greek
        {"a\xC4\xB1" "b\xC3\xA9", true, "AIB\xC3\x89"},        // dotless i: 2 bytes -> 1, rebuild
        {"x\xE2\xB1\xA5y", true, "X\xC8\xBAY"},                // U+2C65 -> U+023A: 3 bytes -> 2
        {"\xF0\x90\x90\xA8", true, "\xF0\x90\x90\xA8"},        // above U+FFFF: unchanged
        {"\xC3\x9F", true, "\xC3\x9F"},                        // sharp s has no single upper case
        {"CAF\xC3\x89 \xC5\xB8", false, "caf\xC3\xA9 \xC3\xBF"},
        {"\xC8\xBA", false, "\xE2\xB1\xA5"},                   // 2 bytes -> 3, rebuild
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hexOf(c.in));
        std::string text = c.in;
        if (c.upper)
            toUpperUtf8(text);
        else
            toLowerUtf8(text);
        EXPECT_EQ(text, c.out);
    }
}

TEST(TextConversion, UpperCaseInPlaceKeepsBuffer)
{
    std::string text = "\xC3\xA9t\xC3\xA9 long enough to live on the heap";
    const char* before = text.data();
    toUpperUtf8(text);
    EXPECT_EQ(text, "\xC3\x89T\xC3\x89 LONG ENOUGH TO LIVE ON THE HEAP");
    EXPECT_EQ(text.data(), before);
}

TEST(TextConversion, TransformRange)
{
    std::string text = "abc\xC4\xB1" "def";
    toUpperUtf8(text, 2, 3); // "c" and dotless i
    EXPECT_EQ(text, "abCIdef");
    std::string tail = "abc";
    toUpperUtf8(tail, 3, 10);
    EXPECT_EQ(tail, "abc");
    std::string all = "abc";
    toUpperUtf8(all, 1, npos);
    EXPECT_EQ(all, "aBC");
}

TEST(TextConversion, TransformRejectsInvalidUtf8)
{
    const std::string bad[] = {
        "a\x80", "a\xC3", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80",
        "\xFF",
    };
    for (const std::string& in : bad) {
        SCOPED_TRACE(hexOf(in));
        std::string text = in;
        try {
            toUpperUtf8(text);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Invalid UTF-8 sequence encountered while trying to encode UTF-32 character");
        }
    }
    // A range that ends inside a character cuts it short.
    std::string text = "a\xC3\xA9";
    EXPECT_THROW(toUpperUtf8(text, 0, 2), std::out_of_range);
    EXPECT_EQ(text, "A\xC3\xA9"); // code points before the bad one are already mapped
}

TEST(TextConversion, TransformRejectsMappingAboveUnicode)
{
    std::string text = "ab";
    try {
        transformUtf8CodePoints(text, 0, npos, [](uint32_t cp) -> uint32_t { return cp == 'b' ? 0x110000 : cp; });
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(),
                     "Invalid UTF-32 code point U+0x110000 encountered while trying to encode UTF-16 sequence");
    }
}

TEST(TextConversion, MatchLength)
{
    struct Case {
        std::string text;
        size_t pos;
        std::string other;
        bool caseSensitive;
        size_t expected;
    };
    const Case cases[] = {
        {"hello world", 6, "wor", true, 3},
        {"hello world", 6, "World", true, 0},
        {"hello world", 6, "WORLDS", false, 5},
        {"caf\xC3\xA9s", 0, "CAF\xC3\x89", false, 5},
        {"caf\xC3\xA9s", 0, "caf\xC3\xA8", true, 3},
        {"abc", 3, "abc", true, 0},
        {"abc", 0, "", true, 0},
        {"ab\xF0\x9F\x8E\xB8z", 2, "\xF0\x9F\x8E\xB8", true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.other);
        EXPECT_EQ(matchLengthUtf8(c.text, c.pos, c.other, c.caseSensitive), c.expected);
    }
    EXPECT_THROW(matchLengthUtf8("a\xFF", 0, "ab", true), std::out_of_range);
}

// ---- ASCII and numbers ----

TEST(TextConversion, Ascii)
{
    EXPECT_FALSE(isPlainAscii(""));
    EXPECT_TRUE(isPlainAscii("abc\x7f"));
    EXPECT_FALSE(isPlainAscii("\xC3\xA9"));
    EXPECT_FALSE(isPlainAscii(std::string("a\0", 2)));
    EXPECT_EQ(asciiOnly("abc"), "abc");
    EXPECT_EQ(asciiOnly(std::string("abc\xC3\xA9")), "");
    EXPECT_EQ(asciiOnly(std::string("ab\0c", 4)), "");
    EXPECT_EQ(asciiOnly("abc\xC3\xA9", 3), "abc");
    EXPECT_EQ(asciiOnly(static_cast<const char*>(nullptr)), "");
}

TEST(TextConversion, ParseNumbers)
{
    float f = -1.0f;
    EXPECT_EQ(parseFloatAt("x 1.5y", f, 1), 5u);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(parseFloatAt("1.5", f, 0), 3u);
    f = -1.0f;
    EXPECT_EQ(parseFloatAt("\xC3\xA9" "1.5", f, 2), npos);
    EXPECT_EQ(parseFloatAt("abc", f, 0), npos);
    EXPECT_EQ(parseFloatAt("1.5", f, 3), npos);
    EXPECT_EQ(parseFloatAt("1.5", f, 9), npos);
    EXPECT_EQ(f, -1.0f); // untouched on failure

    unsigned u = 7;
    EXPECT_EQ(parseUIntAt("n=42,", u, 2), 4u);
    EXPECT_EQ(u, 42u);
    EXPECT_EQ(parseUIntAt("  17", u, 0), 4u);
    EXPECT_EQ(u, 17u);
    EXPECT_EQ(parseUIntAt("x", u, 0), npos);
    EXPECT_EQ(u, 17u);

    unsigned h = 0;
    bool ok = false;
    size_t end = 0;
    parseNumberAt<unsigned>("ff ", h, ok, end, 0, true);
    EXPECT_TRUE(ok);
    EXPECT_EQ(h, 255u);
    EXPECT_EQ(end, 2u);

    uint32_t x = 9;
    EXPECT_EQ(parseHexAt("id=ff;", x, 3), 2u);
    EXPECT_EQ(x, 255u);
    EXPECT_EQ(parseHexAt(" 0x1F", x, 0), 5u);
    EXPECT_EQ(x, 31u);
    EXPECT_EQ(parseHexAt("-1", x, 0), 2u);
    EXPECT_EQ(x, 0xFFFFFFFFu);
    EXPECT_EQ(parseHexAt("1FFFFFFFF", x, 0), 9u); // low 32 bits
    EXPECT_EQ(x, 0xFFFFFFFFu);
    x = 9;
    EXPECT_EQ(parseHexAt("zz", x, 0), npos);
    EXPECT_EQ(parseHexAt("ab", x, 2), npos);
    EXPECT_EQ(parseHexAt("FFFFFFFFFFFFFFFFFF", x, 0), npos); // out of range
    EXPECT_EQ(x, 9u);
}

TEST(TextConversion, NextToken)
{
    struct Case {
        std::string text;
        std::string delimiters;
        size_t pos;
        bool skipEmpty;
        std::string token;
        size_t result;
    };
    const Case cases[] = {
        {"a,,b", ",", 0, true, "a", 1},  {"a,,b", ",", 2, true, "b", npos}, {"a,,b", ",", 2, false, "", 2},
        {"a,,b", ",", 4, true, "", npos}, {"a;b,c", ",;", 2, false, "b", 3}, {"a,b", "", 0, false, "a,b", npos},
        {",,,", ",", 0, true, "", npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " @" << c.pos);
        std::string token = "old";
        EXPECT_EQ(nextToken(c.text, c.delimiters, token, c.pos, c.skipEmpty), c.result);
        EXPECT_EQ(token, c.token);
    }
}

// ---- editing ----

TEST(TextConversion, Editing)
{
    struct Case {
        const char* name;
        std::string in;
        void (*edit)(std::string&);
        std::string out;
    };
    const Case cases[] = {
        {"replaceChar", "a.b.c", [](std::string& t) { replaceChar(t, '.', '/'); }, "a/b/c"},
        {"replaceCharWithString", "a.b", [](std::string& t) { replaceCharWithString(t, '.', ".."); }, "a..b"},
        {"replaceCharWithString erase", ".a.", [](std::string& t) { replaceCharWithString(t, '.', ""); }, "a"},
        {"replaceAll", "aaa", [](std::string& t) { replaceAll(t, "aa", "b"); }, "ba"},
        {"replaceAll grows", "ab", [](std::string& t) { replaceAll(t, "a", "aa"); }, "aab"},
        {"replaceAll empty pattern", "ab", [](std::string& t) { replaceAll(t, "", "x"); }, "ab"},
        {"replaceAll erase", "a--b--", [](std::string& t) { replaceAll(t, "--", ""); }, "ab"},
        {"replaceRange", "abcdef", [](std::string& t) { replaceRange(t, 1, 2, "XYZ"); }, "aXYZdef"},
        {"replaceRange clipped", "abc", [](std::string& t) { replaceRange(t, 1, 99, "-"); }, "a-"},
        {"replaceRange at end", "abc", [](std::string& t) { replaceRange(t, 3, 1, "d"); }, "abc"},
        {"eraseRunAt", "a---b", [](std::string& t) { eraseRunAt(t, '-', 1); }, "ab"},
        {"eraseRunAt other byte", "a---b", [](std::string& t) { eraseRunAt(t, '-', 0); }, "a---b"},
        {"eraseRunAt to end", "a--", [](std::string& t) { eraseRunAt(t, '-', 1); }, "a"},
        {"trimTrailingChar", "ab//", [](std::string& t) { trimTrailingChar(t, '/'); }, "ab"},
        {"trimTrailingChar all", "xxx", [](std::string& t) { trimTrailingChar(t, 'x'); }, "x"},
        {"trimTrailingChar one", "x", [](std::string& t) { trimTrailingChar(t, 'x'); }, "x"},
        {"trimCharacters", "--a-b--", [](std::string& t) { trimCharacters(t, "-", true, true); }, "a-b"},
        {"trimCharacters left", "--a--", [](std::string& t) { trimCharacters(t, "-", true, false); }, "a--"},
        {"trimCharacters right", "--a--", [](std::string& t) { trimCharacters(t, "-", false, true); }, "--a"},
        {"trimCharacters all", "----", [](std::string& t) { trimCharacters(t, "-", true, false); }, ""},
        {"trimCharacters neither", "-a-", [](std::string& t) { trimCharacters(t, "-", false, false); }, "-a-"},
        {"trimCharacters empty set", "-a-", [](std::string& t) { trimCharacters(t, "", true, true); }, "-a-"},
        {"trimWhitespace spaces", " \ta \r\n", [](std::string& t) { trimWhitespace(t, false, false, true, true); },
         "\ta \r\n"},
        {"trimWhitespace all", "\x1f\v a\t\f\r\n",
         [](std::string& t) { trimWhitespace(t, true, true, true, true); }, "a"},
        {"appendHexUpper padded", ">", [](std::string& t) { appendHexUpper(t, 0xAB, 4); }, ">00AB"},
        {"appendHexUpper zero", ">", [](std::string& t) { appendHexUpper(t, 0, 0); }, ">0"},
        {"appendHexUpper max", "", [](std::string& t) { appendHexUpper(t, 0xDEADBEEF, 2); }, "DEADBEEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.in;
        c.edit(text);
        EXPECT_EQ(text, c.out);
    }
}
