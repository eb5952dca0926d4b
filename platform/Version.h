#pragma once
// Version numbers as plain values: read from semantic-version texts ("1.2.3-beta.1+build.7")
// and the loose product form ("7.0.2 (R0)", "1.2", "7.0.2.5"), ordered by semantic-version
// precedence extended by a release-candidate number, and written back with a chosen number of
// parts. Any thread; nothing here throws.

#include <cstdint>
#include <string>
#include <vector>

namespace OVN::GP {

class Version {
public:
    Version() = default;
    Version(int32_t major, int32_t minor, int32_t patch, std::vector<std::string> preRelease = {},
            std::string build = {});
    // Packed form: major * 10000000 + minor * 100000 + patch (10700014 is 1.7.14); n >= 0.
    explicit Version(int32_t packed);

    // A text that matches neither form, or holds a number beyond 2147483647, gives the zero version.
    static Version parse(const std::string& text);

    // parts: 1-3 numbers; 4 adds the candidate number, or the pre-release identifiers when
    // there are any; 5 also adds "+" and the build text.
    std::string toString(int parts) const;
    bool isZero() const;

    friend bool operator<(const Version& a, const Version& b);
    friend bool operator>(const Version& a, const Version& b) { return b < a; }
    friend bool operator<=(const Version& a, const Version& b) { return !(b < a); }
    friend bool operator>=(const Version& a, const Version& b) { return !(a < b); }
    friend bool operator==(const Version& a, const Version& b) { return !(a < b) && !(b < a); }
    friend bool operator!=(const Version& a, const Version& b) { return (a < b) != (b < a); }

    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    // The release-candidate number of the loose form, or a fourth component.
    int32_t candidate = 0;
    std::vector<std::string> preRelease;
    // Build metadata; never part of the order.
    std::string build;
    bool hasCandidate = false;
};

} // namespace OVN::GP
