#include "platform/FileReference.h"

#include "platform/IStorage.h"
#include "platform/KnownFolders.h"
#include "platform/Stream.h"
#include "platform/TextConversion.h"

#include <climits>
#include <filesystem>

namespace OVN::GP {

namespace {

enum ReferenceStyle : uint8_t {
    kStyleWindows = 1,
    kStyleMac = 2, // ":" separators, Mac character set
    kStyleUnix = 3,
};

constexpr uint32_t kUrlVersion = 3;
constexpr size_t kMaxUrlBytes = 4095;
constexpr uint32_t kCodeAnsi = 1;
constexpr uint32_t kCodeMacRoman = 2;

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Joins a part to a path the way each form does: Windows puts "\" between them unless the
// path is empty or ends in "/", "\" or ":" (so "C:" + "a" stays drive-relative) or the part
// begins with a separator; POSIX does the same with "/".
void appendPart(std::string& path, const std::string& part, bool windows)
{
    bool separated = path.empty() || path.back() == '/' || (windows && (path.back() == '\\' || path.back() == ':'))
        || (!part.empty() && (part.front() == '/' || (windows && part.front() == '\\')));
    if (!separated)
        path += windows ? '\\' : '/';
    // POSIX: "/" + "/Users" is "/Users", not "//Users" (a leading "//" may mean a network path).
    if (!windows && !path.empty() && path.back() == '/' && !part.empty() && part.front() == '/')
        path.pop_back();
    path += part;
}

// Replaces the extension of the path's last element (from its last "." on) by extension.
void replaceExtension(std::string& path, const std::string& extension, bool windows)
{
    size_t elementStart = path.find_last_of(windows ? "\\/:" : "/");
    elementStart = elementStart == std::string::npos ? 0 : elementStart + 1;
    std::string element = path.substr(elementStart);
    if (element != "." && element != "..") {
        size_t dot = element.rfind('.');
        if (dot != std::string::npos)
            path.resize(elementStart + dot);
    }
    if (extension.front() != '.')
        path += '.';
    path += extension;
}

std::string decode(const std::string& bytes, uint32_t code)
{
    return decodeToUtf8(bytes.data(), bytes.size(), code);
}

} // namespace

std::string systemDrive() { return "/"; }

void splitReferenceSuffix(std::string& text, std::string& suffix)
{
    size_t slash = text.rfind('/');
    size_t from = slash == std::string::npos ? 0 : slash;
    size_t angle = text.find('<', from);
    if (angle == std::string::npos)
        return;
    suffix = text.substr(angle);
    text.resize(angle);
}

void FileReference::setFromFileUrl(const std::string& url)
{
    path.clear();
    if (url.size() < 5)
        return;
    for (size_t i = 0; i < 4; ++i)
        if ((url[i] | 0x20) != "file"[i])
            return;
    if (url[4] != ':')
        return;
    std::string rest = url.substr(5);
    // The query and the fragment are not part of the file's path.
    rest.resize(std::min(rest.find_first_of("?#"), rest.size()));

    std::string encoded;
    if (rest.compare(0, 2, "//") == 0) {
        size_t pathStart = rest.find('/', 2);
        if (pathStart == std::string::npos)
            return;
        std::string host = rest.substr(2, pathStart - 2);
        for (char& c : host)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (!host.empty() && host != "localhost")
            return; // a file on another machine
        encoded = rest.substr(pathStart);
    } else {
        encoded = rest; // "file:/path", or "file:c:/path" with a drive letter
    }

    std::string decoded;
    decoded.reserve(encoded.size());
    for (size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        if (c != '%') {
            decoded += c;
            continue;
        }
        if (i + 2 >= encoded.size())
            return;
        int high = hexValue(encoded[i + 1]);
        int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0)
            return;
        char byte = static_cast<char>(high * 16 + low);
        if (byte == '\0' || byte == '/')
            return; // would end the path or split a name
        decoded += byte;
        i += 2;
    }

    // A drive letter: "/C:/..." (or the older "/C|/...") in the URL's path, or "C:/..." without
    // the slash. Kept as the stored text.
    size_t driveAt = !decoded.empty() && decoded.front() == '/' ? 1 : 0;
    bool drive = decoded.size() >= driveAt + 2 && isLetter(decoded[driveAt])
        && (decoded[driveAt + 1] == ':' || decoded[driveAt + 1] == '|')
        && (decoded.size() == driveAt + 2 || decoded[driveAt + 2] == '/');
    if (drive)
        decoded.erase(0, driveAt);
    else if (decoded.empty() || decoded.front() != '/' || decoded.compare(0, 2, "//") == 0)
        return; // relative, or a network share ("file:////host/share")

    if (decoded.size() >= PATH_MAX)
        return;
    try {
        path = fromUtf8(decoded);
    } catch (const std::system_error&) {
        path.clear();
    }
}

bool FileReference::found() const
{
    if (path.empty() || path.front() != u'/')
        return false;
    try {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::path(toUtf8(path)), error);
    } catch (const std::system_error&) {
        return false;
    }
}

FileReference readFileReference(Stream& stream)
{
    FileReference reference;
    uint32_t version = stream.readUInt32();
    uint8_t style = stream.readUInt8();
    uint8_t form = stream.readUInt8();

    if (version < kUrlVersion) {
        if (form == 0)
            return reference;
        std::string volume, folder, name, extension;
        switch (form) {
        case 1:
            volume = stream.readString();
            folder = stream.readString();
            name = stream.readString();
            extension = stream.readString();
            break;
        case 2:
            volume = stream.readString();
            folder = stream.readString();
            break;
        case 3:
            volume = stream.readString();
            break;
        default:
            break;
        }
        uint8_t effective = (style == kStyleUnix && version <= 1) ? static_cast<uint8_t>(kStyleMac) : style;
        bool windows = effective == kStyleWindows;
        uint32_t code = effective == kStyleMac ? kCodeMacRoman : kCodeAnsi;
        if (!windows) {
            volume = systemDrive();
            char separator = effective == kStyleMac ? ':' : '/';
            for (char& c : folder)
                if (c == separator)
                    c = '/';
        }

        std::string text = windows ? decode(volume, code) : volume;
        if (!folder.empty())
            appendPart(text, decode(folder, code), windows);
        // A name without a folder is a file at the volume's root: it still counts.
        if (!name.empty()) {
            appendPart(text, decode(name, code), windows);
            if (!extension.empty())
                replaceExtension(text, decode(extension, code), windows);
        }
        reference.path = utf8ToWide(text);
        return reference;
    }

    std::string url;
    while (url.size() < kMaxUrlBytes) {
        uint8_t byte = stream.readUInt8();
        IStorage* storage = stream.storage();
        if (storage == nullptr || !storage->good() || byte == 0)
            break;
        url += static_cast<char>(byte);
    }
    if (form == 0)
        return reference;
    splitReferenceSuffix(url, reference.suffix);
    reference.setFromFileUrl(url);
    return reference;
}

} // namespace OVN::GP
