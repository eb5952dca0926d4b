#include "platform/detail/MountTable.h"

#include "platform/detail/SystemRoot.h"

#include <charconv>
#include <fstream>
#include <iterator>

namespace OVN::GP::detail {

namespace {

// The kernel writes space, tab, newline and backslash in names as \ooo.
std::string unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1];
            const char b = field[i + 2];
            const char c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>(((a - '0') << 6) | ((b - '0') << 3) | (c - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool parseNumber(std::string_view text, unsigned& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end && !text.empty();
}

// Splits at single spaces; empty fields are kept so that a doubled space shows as malformed.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t space = line.find(' ', start);
        fields.push_back(line.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos)
            return fields;
        start = space + 1;
    }
}

} // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text)
{
    std::vector<MountEntry> entries;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        const std::vector<std::string_view> fields = splitFields(text.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;

        // id parent major:minor root mount-point options [optional...] - type source super-options
        if (fields.size() < 10)
            continue;
        size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-")
            ++separator;
        if (fields.size() - separator < 3)
            continue;
        const std::string_view device = fields[2];
        const size_t colon = device.find(':');
        MountEntry entry;
        if (colon == std::string_view::npos || !parseNumber(device.substr(0, colon), entry.major) ||
            !parseNumber(device.substr(colon + 1), entry.minor) || fields[4].empty() || fields[separator + 1].empty())
            continue;
        entry.mountPoint = unescape(fields[4]);
        entry.fileSystem = unescape(fields[separator + 1]);
        entry.source = unescape(fields[separator + 2]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<MountEntry> readMountTable()
{
    // A mount table of this size would be absurd; reading stops there.
    constexpr size_t kMaxBytes = 16u << 20;
    std::ifstream in(systemPath("proc/self/mountinfo"), std::ios::binary);
    if (!in)
        return {};
    std::string text;
    char buffer[65536];
    while (text.size() < kMaxBytes && in.read(buffer, sizeof buffer).gcount() > 0)
        text.append(buffer, static_cast<size_t>(in.gcount()));
    return parseMountInfo(text);
}

} // namespace OVN::GP::detail
