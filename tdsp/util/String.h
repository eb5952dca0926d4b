#pragma once
// The library's text type: a byte string with the value semantics of std::string, ordered by
// bytes and then by length, compared exactly. Used on every thread; no shared state.

#include <cstdint>
#include <optional>
#include <string>

class String : public std::string {
public:
    String() = default;
    // A null pointer gives the empty string.
    String(const char* text) : std::string(text ? text : "") {}
    String(std::string text) : std::string(std::move(text)) {}
    String(const char* text, std::size_t length) : std::string(text, length) {}

    // The text with the first occurrence of its lowest-numbered one-digit "%N" placeholder
    // replaced by the argument; without a placeholder the argument is appended.
    String arg(const String& argument) const;

    // Options of number(): with pad set, "0" goes in front until the text has minWidth bytes.
    struct NumberOptions {
        unsigned minWidth = 0;
        bool pad = false;
    };
    // Decimal text of the value, most significant digit first.
    static String number(std::uint32_t value);
    static String number(std::uint32_t value, NumberOptions options);

    // Three-way byte comparison over the common length, then the shorter string first.
    int compare(const String& other) const { return std::string::compare(other); }
};
