#include "sys/registry/HiveFile.h"

#include "sys/registry/Unicode.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vt::sys::registry::detail {

namespace fs = std::filesystem;

namespace {

constexpr const char* formatName = "Orvanne registry hive";
constexpr int formatVersion = 1;

const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return (value && *value) ? value : nullptr;
}

fs::path userRoot() {
    if (const char* root = environment("VT_REGISTRY_USER_ROOT"))
        return root;
    // XDG: a relative XDG_CONFIG_HOME is invalid and ignored.
    if (const char* config = environment("XDG_CONFIG_HOME"); config && config[0] == '/')
        return fs::path(config) / "Orvanne";
    if (const char* home = environment("HOME"))
        return fs::path(home) / ".config" / "Orvanne";
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return fs::path(found->pw_dir) / ".config" / "Orvanne";
    return {};
}

fs::path machineRoot() {
    if (const char* root = environment("VT_REGISTRY_MACHINE_ROOT"))
        return root;
    return "/etc/xdg/Orvanne";
}

bool machineForcedReadOnly() {
    const char* flag = environment("VT_REGISTRY_MACHINE_READONLY");
    return flag && std::strcmp(flag, "0") != 0;
}

// The per-user hive is private to its user; the machine hive is readable by everyone.
mode_t defaultFileMode(Hive hive) {
    return hive == Hive::CurrentUser ? 0600 : 0644;
}

mode_t defaultFolderMode(Hive hive) {
    return hive == Hive::CurrentUser ? 0700 : 0755;
}

std::string errnoText(int error) {
    return std::strerror(error);
}

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// A corrupt hive is worth a line on the standard error stream, once per state of the file.
void reportCorrupt(const fs::path& path, const struct stat& st, const std::string& problem) {
    std::string text = "registry hive " + quoted(path) + " is corrupt (" + problem +
                       "); it is left untouched and cannot be changed until it is repaired or removed";
    static std::mutex reportedMutex;
    static std::set<std::string> reported;
    const std::string state = path.string() + "|" + std::to_string(st.st_ino) + "|" + std::to_string(st.st_size) +
                              "|" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    bool first = false;
    {
        std::lock_guard lock(reportedMutex);
        first = reported.insert(state).second;
    }
    if (first)
        std::fprintf(stderr, "%s\n", text.c_str());
    setLastError(std::move(text));
}

std::string foldedName(const std::string& name) {
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

uint8_t hexValue(char c) {
    if (c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c <= 'F')
        return static_cast<uint8_t>(c - 'A' + 10);
    return static_cast<uint8_t>(c - 'a' + 10);
}

bool textFromJson(const Document& json, std::u16string& text) {
    return json.is_string() && utf8ToUtf16(json.get_ref<const std::string&>(), text);
}

bool validateNode(const Document& node, const std::string& where, size_t depth, std::string& problem) {
    const std::string keyName = where.empty() ? std::string("(root)") : where;
    if (!node.is_object()) {
        problem = "key \"" + keyName + "\" is not a JSON object";
        return false;
    }
    if (depth > maxKeyDepth) {
        problem = "keys nested deeper than " + std::to_string(maxKeyDepth) + " levels";
        return false;
    }
    if (auto values = node.find("values"); values != node.end()) {
        if (!values->is_object()) {
            problem = "\"values\" of key \"" + keyName + "\" is not a JSON object";
            return false;
        }
        std::unordered_set<std::string> seen;
        for (const auto& [name, json] : values->items()) {
            if (utf16Length(name) > maxValueNameLength) {
                problem = "a value name of key \"" + keyName + "\" is too long";
                return false;
            }
            if (!seen.insert(foldedName(name)).second) {
                problem = "key \"" + keyName + "\" holds value \"" + name + "\" twice";
                return false;
            }
            Value value;
            std::string valueProblem;
            if (!decodeValue(json, value, valueProblem)) {
                problem = "value \"" + name + "\" of key \"" + keyName + "\": " + valueProblem;
                return false;
            }
        }
    }
    if (auto keys = node.find("keys"); keys != node.end()) {
        if (!keys->is_object()) {
            problem = "\"keys\" of key \"" + keyName + "\" is not a JSON object";
            return false;
        }
        std::unordered_set<std::string> seen;
        for (const auto& [name, child] : keys->items()) {
            if (name.empty() || name.find('\\') != std::string::npos || utf16Length(name) > maxKeyNameLength) {
                problem = "key \"" + keyName + "\" has a sub-key with an invalid name";
                return false;
            }
            if (!seen.insert(foldedName(name)).second) {
                problem = "key \"" + keyName + "\" holds sub-key \"" + name + "\" twice";
                return false;
            }
            if (!validateNode(child, where.empty() ? name : where + "\\" + name, depth + 1, problem))
                return false;
        }
    }
    return true;
}

bool validateDocument(const Document& document, std::string& problem) {
    if (!document.is_object()) {
        problem = "the file does not hold a JSON object";
        return false;
    }
    auto format = document.find("format");
    if (format == document.end() || *format != formatName) {
        problem = std::string("\"format\" is not \"") + formatName + "\"";
        return false;
    }
    auto version = document.find("version");
    if (version == document.end() || !version->is_number_integer() || *version != formatVersion) {
        problem = "unknown \"version\" (this program reads version " + std::to_string(formatVersion) + ")";
        return false;
    }
    auto root = document.find("root");
    if (root == document.end()) {
        problem = "no \"root\" key";
        return false;
    }
    return validateNode(*root, {}, 0, problem);
}

// Creates the missing folders of path, the new ones with the hive's folder mode.
bool createFolders(const fs::path& folder, mode_t mode, int& error) {
    std::vector<fs::path> missing;
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        struct stat st{};
        if (::stat(p.c_str(), &st) == 0)
            break;
        if (errno != ENOENT) {
            error = errno;
            return false;
        }
        missing.push_back(p);
        if (p == p.parent_path())
            break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), mode) != 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    return true;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces path with text: temporary file in the same folder, fsync, rename, fsync of the folder.
Status replaceFile(const fs::path& path, const std::string& text, mode_t mode) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        setLastError("cannot create a temporary file beside " + quoted(path) + ": " + errnoText(errno));
        return Status::CantWrite;
    }
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        setLastError("cannot write registry hive " + quoted(path) + ": " + errnoText(error));
        return Status::CantWrite;
    }
    // The rename itself is durable only once the folder is synced.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return Status::Success;
}

class LockFile {
public:
    explicit LockFile(int fd) : fd_(fd) {}
    ~LockFile() {
        if (fd_ >= 0)
            ::close(fd_); // releases the flock
    }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

private:
    int fd_;
};

} // namespace

Document emptyHive() {
    Document document = Document::object();
    document["format"] = formatName;
    document["version"] = formatVersion;
    document["root"] = Document::object();
    return document;
}

Document& rootNode(Document& document) {
    return document["root"];
}

const Document& rootNode(const Document& document) {
    return document.at("root");
}

HiveFile::HiveFile(Hive hive, View view) : hive_(hive) {
    if (hive == Hive::CurrentUser) {
        const fs::path root = userRoot();
        if (!root.empty())
            path_ = root / "registry.json";
    } else {
        path_ = machineRoot() / (view == View::Bits32 ? "registry-32bit.json" : "registry.json");
    }
}

HiveFile::HiveFile(Hive hive, std::filesystem::path path) : hive_(hive), path_(std::move(path)) {}

bool HiveFile::writable() const {
    if (path_.empty())
        return false;
    if (hive_ == Hive::LocalMachine && machineForcedReadOnly())
        return false;
    struct stat st{};
    if (::stat(path_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || ::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0)
            return false;
    }
    // The folder (or the nearest one that exists, when it is still to be made) must take the
    // temporary file and the lock file.
    for (fs::path folder = path_.has_parent_path() ? path_.parent_path() : fs::path(".");;
         folder = folder.parent_path()) {
        if (::stat(folder.c_str(), &st) == 0)
            return S_ISDIR(st.st_mode) && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
        if (errno != ENOENT || !folder.has_parent_path() || folder == folder.parent_path())
            return false;
    }
}

Status HiveFile::read(Document& document) const {
    if (path_.empty()) {
        document = emptyHive();
        return Status::Success;
    }
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            document = emptyHive();
            return Status::Success;
        }
        setLastError("cannot open registry hive " + quoted(path_) + ": " + errnoText(error));
        return (error == EACCES || error == EPERM) ? Status::AccessDenied : Status::CantRead;
    }
    struct stat st{};
    std::string text;
    Status status = Status::Success;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setLastError("registry hive " + quoted(path_) + " is not a regular file");
        status = Status::CantRead;
    } else if (static_cast<uint64_t>(st.st_size) > maxHiveBytes) {
        ::close(fd);
        reportCorrupt(path_, st, "larger than " + std::to_string(maxHiveBytes) + " bytes");
        return Status::CorruptHive;
    } else {
        // Read up to one byte past the limit, in case the file grew since fstat.
        text.resize(static_cast<size_t>(st.st_size) + 1);
        size_t done = 0;
        for (;;) {
            if (done == text.size()) {
                if (text.size() > maxHiveBytes)
                    break;
                text.resize(std::min<uint64_t>(text.size() * 2, maxHiveBytes + 1));
            }
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                setLastError("cannot read registry hive " + quoted(path_) + ": " + errnoText(errno));
                status = Status::CantRead;
                break;
            }
            if (n == 0)
                break;
            done += static_cast<size_t>(n);
        }
        text.resize(done);
    }
    ::close(fd);
    if (status != Status::Success)
        return status;
    if (text.size() > maxHiveBytes) {
        reportCorrupt(path_, st, "larger than " + std::to_string(maxHiveBytes) + " bytes");
        return Status::CorruptHive;
    }
    std::string problem;
    try {
        document = Document::parse(text);
    } catch (const nlohmann::json::exception& e) {
        problem = std::string("not valid JSON: ") + e.what();
    }
    if (problem.empty())
        validateDocument(document, problem);
    if (!problem.empty()) {
        document = Document();
        reportCorrupt(path_, st, problem);
        return Status::CorruptHive;
    }
    return Status::Success;
}

Status HiveFile::update(const Change& change) const {
    if (!writable()) {
        setLastError(path_.empty() ? std::string("no folder for the per-user registry hive (HOME is not set)")
                                   : "registry hive " + quoted(path_) + " is read-only for this process");
        return Status::AccessDenied;
    }
    const fs::path folder = path_.has_parent_path() ? path_.parent_path() : fs::path(".");
    int error = 0;
    if (!createFolders(folder, defaultFolderMode(hive_), error)) {
        setLastError("cannot create the folder of registry hive " + quoted(path_) + ": " + errnoText(error));
        return error == EACCES || error == EPERM || error == EROFS ? Status::AccessDenied : Status::CantWrite;
    }
    const fs::path lockPath = path_.string() + ".lock";
    const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, defaultFileMode(hive_));
    if (lockFd < 0) {
        setLastError("cannot open the lock file " + quoted(lockPath) + ": " + errnoText(errno));
        return Status::CantWrite;
    }
    LockFile lock(lockFd);
    while (::flock(lockFd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            setLastError("cannot lock " + quoted(lockPath) + ": " + errnoText(errno));
            return Status::CantWrite;
        }
    }

    // Read again under the lock: the change applies to what is on disk now.
    Document document;
    if (Status status = read(document); status != Status::Success)
        return status;
    bool changed = false;
    if (Status status = change(document, changed); status != Status::Success || !changed)
        return status;

    std::string text;
    try {
        text = document.dump(2) + "\n";
    } catch (const nlohmann::json::exception& e) {
        setLastError(std::string("cannot store the registry change: ") + e.what());
        return Status::InvalidParameter;
    }
    struct stat st{};
    const mode_t mode = ::stat(path_.c_str(), &st) == 0 ? (st.st_mode & 07777) : defaultFileMode(hive_);
    return replaceFile(path_, text, mode);
}

bool decodeValue(const Document& json, Value& value, std::string& problem) {
    if (!json.is_object()) {
        problem = "not a JSON object";
        return false;
    }
    auto type = json.find("type");
    auto data = json.find("data");
    if (type == json.end() || !type->is_string() || data == json.end()) {
        problem = "needs \"type\" and \"data\"";
        return false;
    }
    const std::string& typeName = type->get_ref<const std::string&>();
    value = Value();
    if (typeName == "sz" || typeName == "expand_sz") {
        value.type = typeName == "sz" ? ValueType::Sz : ValueType::ExpandSz;
        if (!textFromJson(*data, value.text)) {
            problem = "data is not a text";
            return false;
        }
    } else if (typeName == "multi_sz") {
        value.type = ValueType::MultiSz;
        if (!data->is_array()) {
            problem = "data is not an array of texts";
            return false;
        }
        for (const auto& item : *data) {
            std::u16string text;
            if (!textFromJson(item, text)) {
                problem = "data is not an array of texts";
                return false;
            }
            value.strings.push_back(std::move(text));
        }
    } else if (typeName == "dword" || typeName == "qword") {
        value.type = typeName == "dword" ? ValueType::Dword : ValueType::Qword;
        // nlohmann keeps non-negative integers as unsigned; a negative one or a fraction is refused.
        if (!data->is_number_unsigned()) {
            problem = "data is not an unsigned integer";
            return false;
        }
        value.number = data->get<uint64_t>();
        if (value.type == ValueType::Dword && value.number > 0xFFFFFFFFu) {
            problem = "data does not fit in 32 bits";
            return false;
        }
    } else if (typeName == "binary") {
        value.type = ValueType::Binary;
        if (!data->is_string()) {
            problem = "data is not a text of hexadecimal digits";
            return false;
        }
        const std::string& hex = data->get_ref<const std::string&>();
        if (hex.size() % 2 != 0) {
            problem = "data has an odd number of hexadecimal digits";
            return false;
        }
        value.bytes.reserve(hex.size() / 2);
        for (size_t i = 0; i < hex.size(); i += 2) {
            if (!isHexDigit(hex[i]) || !isHexDigit(hex[i + 1])) {
                problem = "data is not a text of hexadecimal digits";
                return false;
            }
            value.bytes.push_back(static_cast<uint8_t>(hexValue(hex[i]) << 4 | hexValue(hex[i + 1])));
        }
    } else {
        problem = "unknown type \"" + typeName + "\"";
        return false;
    }
    return true;
}

Status encodeValue(const Value& value, Document& json) {
    static constexpr char digits[] = "0123456789abcdef";
    json = Document::object();
    std::string text;
    switch (value.type) {
    case ValueType::Sz:
    case ValueType::ExpandSz:
        if (!utf16ToUtf8(value.text, text)) {
            setLastError("the text of a registry value is not valid UTF-16");
            return Status::InvalidParameter;
        }
        json["type"] = value.type == ValueType::Sz ? "sz" : "expand_sz";
        json["data"] = std::move(text);
        return Status::Success;
    case ValueType::MultiSz:
        json["type"] = "multi_sz";
        json["data"] = Document::array();
        for (const auto& s : value.strings) {
            if (!utf16ToUtf8(s, text)) {
                setLastError("a text of a registry value is not valid UTF-16");
                return Status::InvalidParameter;
            }
            json["data"].push_back(text);
        }
        return Status::Success;
    case ValueType::Dword:
        if (value.number > 0xFFFFFFFFu) {
            setLastError("a DWORD registry value holds more than 32 bits");
            return Status::InvalidParameter;
        }
        json["type"] = "dword";
        json["data"] = value.number;
        return Status::Success;
    case ValueType::Qword:
        json["type"] = "qword";
        json["data"] = value.number;
        return Status::Success;
    case ValueType::Binary:
        text.reserve(value.bytes.size() * 2);
        for (uint8_t b : value.bytes) {
            text += digits[b >> 4];
            text += digits[b & 0x0F];
        }
        json["type"] = "binary";
        json["data"] = std::move(text);
        return Status::Success;
    case ValueType::None:
        break;
    }
    setLastError("a registry value needs a type");
    return Status::InvalidParameter;
}

} // namespace vt::sys::registry::detail
