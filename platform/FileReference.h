#pragma once
// Stored references to files outside a sound container: the record that names a file in
// Windows, classic Mac or Unix form, read into a path of this system. Free functions and a
// value type; single-threaded per stream.
//
// Paths here are POSIX. Classic Mac and Unix references stand for files under the root "/"
// (the system-drive placeholder). A Windows reference (a drive letter, a network share) names
// no file here: its text is kept as it was stored and found() reports it as not found.

#include <string>

namespace OVN::GP {

class Stream;

struct FileReference {
    std::u16string path; // empty when the record names no file
    std::string suffix;  // the "<..." tail split off a URL-form reference

    // Sets the path from a file URL (RFC 8089): "file:///abs/path", "file://localhost/abs/path"
    // or "file:/abs/path", percent-decoded. A URL with a drive letter ("file:///C:/a.wav") keeps
    // the drive-letter text ("C:/a.wav"). Any other text (another scheme, another host, a bad
    // escape, an encoded "/" or NUL, text that is not UTF-8, a path of PATH_MAX bytes or more)
    // leaves the path empty.
    void setFromFileUrl(const std::string& url);

    // True when the path is an absolute POSIX path of an existing entry. Drive-letter and
    // other Windows texts are never looked up.
    bool found() const;
};

// Reads one stored reference; never fails (a short stream gives empty or partial strings).
FileReference readFileReference(Stream& stream);

// Splits the text after its last "/" at the first "<": suffix gets "<..." and text is cut
// before it; without one both stay as they are.
void splitReferenceSuffix(std::string& text, std::string& suffix);

// The placeholder for the system drive of non-Windows references: the root folder "/".
std::string systemDrive();

} // namespace OVN::GP
