#include "platform/TextShortener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

using namespace OVN::GP;
namespace fs = std::filesystem;

namespace {

using Mode = TextShortener::Mode;

const TextShortener::MeasureFunction kCodePoints = TextShortener::countCodePoints;
const TextShortener::PrefixFunction kCodePointPrefix = TextShortener::codePointPrefix;

std::string shorten(Mode mode, const std::string& text, int limit, const std::string& ellipsis = "...")
{
    return TextShortener(mode, ellipsis).shorten(text, limit, kCodePoints, kCodePointPrefix);
}

const std::string kPath = "C:/Users/user/Music/Projects/Jam Sets/Takes/Song.wav";

} // namespace

TEST(TextShortener, ModesWithCodePointCounting)
{
    struct Case {
        Mode mode;
        std::string text;
        int limit;
        std::string expected;
    };
    const Case cases[] = {
        {Mode::CutEnd, "Parameter", 5, "Pa..."},
        {Mode::CutEnd, "Parameter", 9, "Parameter"},
        {Mode::CutEnd, "Parameter", 2, "Pa"}, // the ellipsis does not fit: a plain cut
        {Mode::CutEnd, "Parameter", -3, ""},
        {Mode::CutEnd, "Gr\xC3\xBC\xC3\x9F" "e Welt", 6, "Gr\xC3\xBC..."}, // cuts between code points
        {Mode::CutStart, "Parameter", 5, "...er"},
        {Mode::CutStart, "Parameter", 2, "er"},
        {Mode::PathMiddle, kPath, 20, "C:/.../Song.wav"},       // within 10 of the limit at once
        {Mode::PathMiddle, kPath, 30, "C:/.../Takes/Song.wav"}, // the tail widens first
        {Mode::PathMiddle, kPath, 35, "C:/Users/.../Takes/Song.wav"},
        {Mode::PathMiddle, kPath, 40, "C:/Users/.../Jam Sets/Takes/Song.wav"},
        {Mode::PathMiddle, kPath, 52, kPath},
        {Mode::PathMiddle, "Song.wav", 5, "...av"},         // no separator: cut at the start
        {Mode::PathMiddle, "C:/Song.wav", 5, "...av"},      // one separator
        {Mode::PathMiddle, "C:/Folder/", 6, "...er/"},      // the only other separator ends the path
        {Mode::PathMiddle, kPath, 2, "av"},                 // ellipsis longer than the limit
        {Mode::PathMiddle, kPath, 12, ".../Song.wav"},      // not even the shortest form fits
        {Mode::Squeeze, "Delay Time", 4, "DlyT"},
        {Mode::Squeeze, "Frequency Lo", 6, "Frqncy"}, // "ue" goes as a whole
        {Mode::Squeeze, "Hi-Gain Boost", 6, "HGnBst"},
        {Mode::Squeeze, "Delay Time", 0, ""},
        {Mode::Squeeze, "Delay Time", 20, "Delay Time"},
        {Mode::CamelWords, "delay time", 6, "DlyTm"},
        {Mode::CamelWords, "delay 250ms feedback", 12, "Dly250msFdbc"},
        {Mode::CamelWords, "delay 250ms feedback", 8, "Dl250msF"}, // the word with digits is never cut
        {Mode::CamelWords, "  two  spaces ", 9, "TwoSpaces"},
        {Mode::CamelWords, "delay time", -1, ""},
        {Mode::Middle, "abcdefghijklmnopqrstuvwxyz", 10, "abc...wxyz"},
        {Mode::Middle, "abcdefghijklmnopqrstuvwxyz", 2, "ab"}, // falls back to a plain cut
        {Mode::BalancedMiddle, "abcdefghijklmnopqrstuvwxyz", 10, "abc...wxyz"},
        {Mode::BalancedMiddle, "Hello big world", 9, "Hel..orld"},
        {Mode::BalancedMiddle, "Reverb Time", 6, "..Time"},
        {Mode::BalancedMiddle, "Reverb Time", 0, ""},
        {Mode::BalancedMiddle, "Big Reverb Time", 11, "Big...Time"}, // spaces at the seam go
        {Mode::None, "Parameter", 1, "Parameter"},
        {static_cast<Mode>(42), "Parameter", 1, "Parameter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " '" + c.text + "' limit " + std::to_string(c.limit));
        EXPECT_EQ(shorten(c.mode, c.text, c.limit), c.expected);
    }
}

TEST(TextShortener, EmptyTextAndEmptyFunctions)
{
    for (int mode = 0; mode <= 9; ++mode) {
        const TextShortener shortener(static_cast<Mode>(mode), "...");
        // An empty text never calls the functions, so empty ones do no harm.
        EXPECT_EQ(shortener.shorten("", 3, {}, {}), "");
        if (mode != Mode::None) {
            EXPECT_THROW(shortener.shorten("Parameter", 3, kCodePoints, {}), std::bad_function_call) << mode;
        }
    }
    EXPECT_EQ(TextShortener(Mode::None, "...").shorten("Parameter", 3, {}, {}), "Parameter");
}

TEST(TextShortener, MalformedUtf8AndBadPrefixThrow)
{
    // A stray continuation byte and a lead byte whose sequence is cut short.
    for (const std::string& bad : {std::string("abc\x80" "defgh"), std::string("abcdefg\xE2\x82")}) {
        for (Mode mode : {Mode::CutEnd, Mode::Middle, Mode::BalancedMiddle})
            EXPECT_THROW(shorten(mode, bad, 5), std::out_of_range) << mode;
    }
    try {
        shorten(Mode::CutEnd, "ab\xFF" "cdefg", 4);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Invalid UTF-8 sequence encountered while trying to encode UTF-32 character");
    }
    // A prefix function that answers beyond the text makes the final cut throw.
    const TextShortener::PrefixFunction tooFar = [](const char*, int) { return 1000; };
    for (Mode mode : {Mode::Squeeze, Mode::CamelWords})
        EXPECT_THROW(TextShortener(mode, "").shorten("Delay Time", 2, kCodePoints, tooFar), std::out_of_range);
}

TEST(TextShortener, OtherUnitsThanCodePoints)
{
    // A width measure: narrow 'i' and 'l' count 1 unit, every other byte 2 units.
    auto width = [](const char* text, size_t count) {
        int units = 0;
        for (size_t i = 0; i < count && text[i]; ++i)
            units += (text[i] == 'i' || text[i] == 'l' || text[i] == '.') ? 1 : 2;
        return units;
    };
    const TextShortener::MeasureFunction measure = [&](const char* text) { return width(text, std::string(text).size()); };
    const TextShortener::PrefixFunction prefix = [&](const char* text, int n) {
        int bytes = 0;
        const int length = static_cast<int>(std::string(text).size());
        while (bytes < length && width(text, bytes + 1) <= n)
            ++bytes;
        return bytes;
    };
    // "Feedback" is 16 units; "..." 3 units; 10 units leave room for "Fee" (6) and the dots.
    EXPECT_EQ(TextShortener(Mode::CutEnd, "...").shorten("Feedback", 10, measure, prefix), "Fee...");
    EXPECT_EQ(TextShortener(Mode::CutEnd, "...").shorten("illicit", 8, measure, prefix), "illi...");
    EXPECT_EQ(TextShortener(Mode::CutStart, "...").shorten("Feedback", 9, measure, prefix), "...ack");
}

TEST(TextShortener, RulesThenCamelWords)
{
    TextShortener shortener(Mode::RulesThenCamelWords, "...");
    EXPECT_THROW(shortener.addRule("", "x"), std::invalid_argument);
    shortener.addRule("feedback", "FB");
    shortener.addRule("\xC3\xA4", "ae"); // a-umlaut, matched in either case
    // Each occurrence is replaced only as long as the text does not fit.
    EXPECT_EQ(shortener.shorten("Feedback Feedback", 11, kCodePoints, kCodePointPrefix), "FB Feedback");
    EXPECT_EQ(shortener.shorten("FEEDBACK feedback", 5, kCodePoints, kCodePointPrefix), "FB FB");
    EXPECT_EQ(shortener.shorten("\xC3\x84rger \xC3\xA4rger", 7, kCodePoints, kCodePointPrefix), "ArgArg");
    // Replacing with what contains the pattern ends: the search goes on after the replacement.
    TextShortener growing(Mode::RulesThenCamelWords, "");
    growing.addRule("a", "aa");
    EXPECT_EQ(growing.shorten("a a", 2, kCodePoints, kCodePointPrefix), "AA");
}

TEST(TextShortener, FindCaseInsensitiveUtf8)
{
    struct Case {
        std::string text;
        std::string pattern;
        size_t from;
        size_t expected;
    };
    constexpr size_t npos = std::string::npos;
    const Case cases[] = {
        {"Delay Time", "time", 0, 6},
        {"Delay Time", "TIME", 7, npos},
        {"a\xC3\xA4" "b\xC3\x84" "c", "\xC3\x84" "C", 0, 4},           // the second a-umlaut
        {"\xF0\x9D\x90\x80x\xF0\x9D\x90\x80X", "\xF0\x9D\x90\x80x", 4, 5},
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", 0, npos}, // beyond U+FFFF: compared exactly
        {"abc", "abcd", 0, npos},
        {"abc", "", 1, 1},
        {"abc", "a", 4, npos},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findCaseInsensitiveUtf8(c.text, c.pattern, c.from), c.expected) << c.text << " / " << c.pattern;
    EXPECT_THROW(findCaseInsensitiveUtf8("\xF0\x9D\x90\x80", "x", 1), std::out_of_range);
}

TEST(TextShortener, CodePointFunctions)
{
    EXPECT_EQ(TextShortener::countCodePoints("G\xC3\xBC\xF0\x9F\x8E\xB8!"), 4);
    EXPECT_EQ(TextShortener::codePointPrefix("G\xC3\xBC\xF0\x9F\x8E\xB8!", 3), 7);
    EXPECT_EQ(TextShortener::codePointPrefix("G\xC3\xBC", 10), 3);
    EXPECT_EQ(TextShortener::codePointPrefix("G\xC3\xBC", 0), 0);
    EXPECT_EQ(TextShortener::codePointPrefix("G\xC3\xBC", -2), 0);
    // Encoded surrogates and overlong forms are not UTF-8.
    EXPECT_THROW(TextShortener::countCodePoints("\xED\xA0\x80"), std::out_of_range);
    EXPECT_THROW(TextShortener::countCodePoints("\xC0\xAF"), std::out_of_range);
}

// The folder labels are built once per process from the known folders, so this is the only
// test that uses the labelled mode; it points the user folders at a temporary home first.
TEST(TextShortener, PathWithFolderLabels)
{
    std::string base = (fs::path(testing::TempDir()) / "shortenerXXXXXX").string();
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    const fs::path home = fs::path(base) / "me";
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
                                                          "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                                                          "XDG_PICTURES_DIR=\"$HOME/Documents/Pictures\"\n";
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");

    const std::string h = home.string();
    struct Case {
        std::string text;
        int limit;
        std::string expected;
    };
    const Case cases[] = {
        {h + "/Music/Take 1.wav", 100, "[Music]/Take 1.wav"}, // labelled although it fits
        {h + "/Music", 100, "[Music]"},
        {h + "/Musicals/x.wav", 100, "[me]/Musicals/x.wav"}, // a longer name is another folder
        {h + "/Documents/Pictures/a.png", 100, "[Pictures]/a.png"}, // the most specific folder wins
        {h + "/Documents/b.txt", 100, "[Documents]/b.txt"},
        {"/elsewhere/c.txt", 100, "/elsewhere/c.txt"},
        {h + "/Music/Projects/Jam Sets/Takes/Song.wav", 24, "[Music]/.../Song.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shorten(Mode::PathMiddleWithFolderLabels, c.text, c.limit), c.expected) << c.text;

    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    fs::remove_all(base);
}
