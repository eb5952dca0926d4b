#include "platform/Version.h"

#include <algorithm>
#include <charconv>
#include <optional>
// GCC 12 reports a false "may be used uninitialized" inside <regex> when built with sanitizers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

namespace OVN::GP {

namespace {

const std::regex& semanticExpression() {
    static const std::regex expression(
        R"(^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*))"
        R"((?:-((?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?)"
        R"((?:\+([0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?$)",
        std::regex::ECMAScript | std::regex::optimize);
    return expression;
}

const std::regex& looseExpression() {
    static const std::regex expression(
        R"(^\s*(\d+)(?:[\.\-_/ ](\d+))?(?:[\.\-_/ ](\d+))?(?:[\.\-_/ ]*(?:\([CR]|\(RC)?(\d+)\)?)?\s*$)",
        std::regex::ECMAScript | std::regex::optimize);
    return expression;
}

// The matcher recurses per character; a longer text cannot be a version, and refusing it
// keeps outside input (update notifications) from exhausting the stack.
constexpr size_t kMaxVersionText = 1024;

// A group of digits as int32; nothing when it is beyond 2147483647.
std::optional<int32_t> toInt32(const std::ssub_match& group) {
    if (!group.matched || group.length() == 0)
        return 0;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(&*group.first, &*group.first + group.length(), value);
    if (error != std::errc() || end != &*group.first + group.length())
        return std::nullopt;
    return value;
}

bool isNumeric(const std::string& identifier) {
    return !identifier.empty() &&
           std::all_of(identifier.begin(), identifier.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digit strings of any length by value: drop leading zeros, then the longer is greater, then
// the digits decide.
int compareNumeric(const std::string& a, const std::string& b) {
    const std::string_view da = std::string_view(a).substr(std::min(a.find_first_not_of('0'), a.size()));
    const std::string_view db = std::string_view(b).substr(std::min(b.find_first_not_of('0'), b.size()));
    if (da.size() != db.size())
        return da.size() < db.size() ? -1 : 1;
    return da.compare(db);
}

} // namespace

Version::Version(int32_t major, int32_t minor, int32_t patch, std::vector<std::string> preRelease, std::string build)
    : major(major), minor(minor), patch(patch), preRelease(std::move(preRelease)), build(std::move(build)) {}

Version::Version(int32_t packed)
    : major(packed / 10000000), minor(packed % 10000000 / 100000), patch(packed % 100000) {}

Version Version::parse(const std::string& text) {
    if (text.size() > kMaxVersionText)
        return {};
    std::smatch match;
    if (std::regex_match(text, match, semanticExpression())) {
        const auto major = toInt32(match[1]), minor = toInt32(match[2]), patch = toInt32(match[3]);
        if (!major || !minor || !patch)
            return {};
        Version version(*major, *minor, *patch);
        if (match[4].length() > 0) {
            const std::string identifiers = match[4].str();
            for (size_t start = 0;;) {
                const size_t dot = identifiers.find('.', start);
                version.preRelease.push_back(identifiers.substr(start, dot - start));
                if (dot == std::string::npos)
                    break;
                start = dot + 1;
            }
        }
        version.build = match[5].str();
        return version;
    }
    if (std::regex_match(text, match, looseExpression())) {
        const auto major = toInt32(match[1]), minor = toInt32(match[2]), patch = toInt32(match[3]),
                   candidate = toInt32(match[4]);
        if (!major || !minor || !patch || !candidate)
            return {};
        Version version(*major, *minor, *patch);
        if (match[4].length() > 0) {
            version.candidate = *candidate;
            version.hasCandidate = true;
        }
        return version;
    }
    return {};
}

std::string Version::toString(int parts) const {
    std::string text = std::to_string(static_cast<uint32_t>(major));
    if (parts >= 2)
        text += "." + std::to_string(static_cast<uint32_t>(minor));
    if (parts >= 3)
        text += "." + std::to_string(static_cast<uint32_t>(patch));
    if (parts >= 4) {
        if (preRelease.empty() && build.empty()) {
            text += "." + std::to_string(static_cast<uint32_t>(candidate));
        } else {
            for (size_t i = 0; i < preRelease.size(); ++i)
                text += (i == 0 ? "-" : ".") + preRelease[i];
            if (parts >= 5 && !build.empty())
                text += "+" + build;
        }
    }
    return text;
}

bool Version::isZero() const {
    // The sum of the four numbers, taken as 'all four are 0' so that it cannot overflow.
    return major == 0 && minor == 0 && patch == 0 && candidate == 0;
}

bool operator<(const Version& a, const Version& b) {
    const uint32_t numbersA[] = {uint32_t(a.major), uint32_t(a.minor), uint32_t(a.patch)};
    const uint32_t numbersB[] = {uint32_t(b.major), uint32_t(b.minor), uint32_t(b.patch)};
    for (int i = 0; i < 3; ++i)
        if (numbersA[i] != numbersB[i])
            return numbersA[i] < numbersB[i];

    // A version with pre-release identifiers precedes the same version without.
    if (a.preRelease.empty() != b.preRelease.empty())
        return !a.preRelease.empty();

    const size_t common = std::min(a.preRelease.size(), b.preRelease.size());
    for (size_t i = 0; i < common; ++i) {
        const std::string& x = a.preRelease[i];
        const std::string& y = b.preRelease[i];
        if (x == y)
            continue;
        const bool numericX = isNumeric(x), numericY = isNumeric(y);
        if (numericX != numericY)
            return numericX;
        if (numericX) {
            // Equal values written differently ("01", "1") do not decide.
            if (const int order = compareNumeric(x, y); order != 0)
                return order < 0;
            continue;
        }
        return x < y;
    }
    if (a.preRelease.size() != b.preRelease.size())
        return a.preRelease.size() < b.preRelease.size();

    // "7.0.2 (R0)" and "7.0.2" are the same release: a candidate number only orders
    // versions that both carry one (or both do not).
    return a.hasCandidate == b.hasCandidate && uint32_t(a.candidate) < uint32_t(b.candidate);
}

} // namespace OVN::GP
