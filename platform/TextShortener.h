#pragma once
// Fits a UTF-8 display text into a limit by one of ten strategies: cutting at the end or the
// start, eliding the middle of a text or of a path, squeezing or abbreviating words. The limit
// is counted in units the caller defines through a measure and a prefix function, so the same
// shortener serves character counts and rendered widths. Any thread: a shortener is immutable
// once its rules are added, and shorten only reads it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace OVN::GP {

class TextShortener {
public:
    enum Mode : int32_t {
        None = 0,
        CutEnd = 1,
        CutStart = 2,
        PathMiddle = 3,
        PathMiddleWithFolderLabels = 4,
        Squeeze = 5,
        CamelWords = 6,
        RulesThenCamelWords = 7,
        Middle = 8,
        BalancedMiddle = 9,
    };

    // A replacement applied by RulesThenCamelWords, occurrence by occurrence, case-insensitively.
    struct Rule {
        std::string pattern;
        std::string replacement;
    };

    // Size of a NUL-terminated UTF-8 text in units.
    using MeasureFunction = std::function<int(const char* text)>;
    // Bytes of the text's first n units: 0 for n <= 0, never more than the text's length.
    using PrefixFunction = std::function<int(const char* text, int n)>;

    // The path modes split at this separator.
    static constexpr char kPathSeparator = '/';

    TextShortener(Mode mode, std::string ellipsis);

    // Rules are applied in the order they were added. An empty pattern throws
    // std::invalid_argument (it would match everywhere).
    void addRule(std::string pattern, std::string replacement);

    Mode mode() const { return mode_; }
    const std::string& ellipsis() const { return ellipsis_; }
    const std::vector<Rule>& rules() const { return rules_; }

    // The text shortened to fit limit units. An empty text gives "" whatever the mode. Throws
    // std::bad_function_call when a mode other than None gets an empty function object,
    // std::out_of_range on malformed UTF-8 and when prefix answers beyond the text.
    std::string shorten(const std::string& text, int32_t limit, const MeasureFunction& measure,
                        const PrefixFunction& prefix) const;

    // The code-point measure: every code point is one unit. Malformed UTF-8 throws
    // std::out_of_range.
    static int countCodePoints(const char* text);
    static int codePointPrefix(const char* text, int n);

private:
    Mode mode_;
    std::string ellipsis_;
    std::vector<Rule> rules_;
};

// Byte index of the first occurrence of pattern in text at or after byte from (npos when
// none), compared code point by code point with simple upper-case folding of the basic
// multilingual plane. Candidate starts advance one code point at a time. Throws
// std::out_of_range on malformed UTF-8.
size_t findCaseInsensitiveUtf8(const std::string& text, const std::string& pattern, size_t from);

} // namespace OVN::GP
