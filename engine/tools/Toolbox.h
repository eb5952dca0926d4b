#pragma once
// Small text helpers of the rack: UTF-8 code-point counting and cropping of names for titles.
// Any thread.

#include <cstddef>
#include <string>

namespace OVN::VLTR::TOOLS {

class Toolbox {
public:
    // The text unchanged when it has at most maximum code points; else its first maximum - 3
    // code points followed by "...". Throws std::out_of_range on malformed UTF-8.
    static std::string cropStringAppendEllipsis(const std::string& text, size_t maximum);

    // The number of code points of a UTF-8 text. Throws std::out_of_range on malformed UTF-8.
    static size_t utf8Length(const std::string& text);
    // The byte offset just after the first count code points (the text's size when it has
    // fewer). Throws std::out_of_range on malformed UTF-8.
    static size_t utf8Offset(const std::string& text, size_t count);
};

} // namespace OVN::VLTR::TOOLS
