#include "sys/os/UserDirs.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace sys::os {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Whatever may follow a value on its line: blanks, then nothing or a comment.
bool onlyCommentFollows(std::string_view rest)
{
    size_t i = 0;
    while (i < rest.size() && isBlank(rest[i]))
        ++i;
    return i == rest.size() || rest[i] == '#';
}

// The text of a double-quoted shell word starting after the opening quote; in double quotes
// a backslash escapes only $ ` " \ and the line break. False when the quote is not closed.
bool readQuoted(std::string_view line, size_t& pos, std::string& value)
{
    while (pos < line.size()) {
        char c = line[pos++];
        if (c == '"')
            return true;
        if (c == '\\' && pos < line.size()) {
            char next = line[pos];
            if (next == '$' || next == '`' || next == '"' || next == '\\') {
                value += next;
                ++pos;
                continue;
            }
        }
        value += c;
    }
    return false;
}

// The value of one assignment (raw: the text after "=" and an opening quote) with a leading
// $HOME expanded, or false when it is not of a supported form.
bool expandValue(std::string_view raw, bool quoted, std::string_view home, std::string& out)
{
    std::string_view rest = raw;
    std::string prefix;
    if (rest.substr(0, 7) == "${HOME}") {
        prefix = home;
        rest.remove_prefix(7);
    } else if (rest.substr(0, 5) == "$HOME") {
        char after = rest.size() > 5 ? rest[5] : '/';
        if (after != '/' && after != '"' && !isBlank(after) && after != '#')
            return false; // $HOMEX is another variable
        prefix = home;
        rest.remove_prefix(5);
    }
    // Any other expansion or a backquote would need a shell; such lines are skipped.
    std::string value = prefix;
    std::string tail;
    if (quoted) {
        size_t pos = 0;
        std::string_view body = rest;
        // rest still holds the closing quote and what follows; readQuoted stops at the quote.
        if (!readQuoted(body, pos, tail))
            return false;
        if (!onlyCommentFollows(body.substr(pos)))
            return false;
        // An unescaped $ or ` left in the raw text means an expansion.
        for (size_t i = 0; i < pos - 1; ++i) {
            if (body[i] == '\\') {
                ++i;
                continue;
            }
            if (body[i] == '$' || body[i] == '`')
                return false;
        }
    } else {
        size_t end = 0;
        while (end < rest.size() && !isBlank(rest[end]) && rest[end] != '#')
            ++end;
        std::string_view word = rest.substr(0, end);
        if (word.find_first_of("$`\\\"'(){};&|<>*?[]~") != std::string_view::npos)
            return false;
        if (!onlyCommentFollows(rest.substr(end)))
            return false;
        tail = word;
    }
    value += tail;
    out = value;
    return true;
}

} // namespace

std::string absoluteFromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

std::string homeDirectory()
{
    std::string home = absoluteFromEnvironment("HOME");
    if (!home.empty())
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string configHome()
{
    std::string dir = absoluteFromEnvironment("XDG_CONFIG_HOME");
    if (!dir.empty())
        return dir;
    std::string home = homeDirectory();
    return home.empty() ? std::string() : home + "/.config";
}

std::string dataHome()
{
    std::string dir = absoluteFromEnvironment("XDG_DATA_HOME");
    if (!dir.empty())
        return dir;
    std::string home = homeDirectory();
    return home.empty() ? std::string() : home + "/.local/share";
}

std::map<std::string, std::string> parseUserDirs(std::string_view text, std::string_view home)
{
    std::map<std::string, std::string> dirs;
    while (!text.empty()) {
        size_t lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        size_t pos = 0;
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        line.remove_prefix(pos);
        if (line.substr(0, 4) != "XDG_")
            continue;
        size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals < 8 || line.substr(equals - 4, 4) != "_DIR")
            continue;
        std::string_view name = line.substr(4, equals - 8);
        bool validName = !name.empty();
        for (char c : name)
            validName = validName && (c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
        if (!validName)
            continue;

        std::string_view raw = line.substr(equals + 1);
        bool quoted = !raw.empty() && raw.front() == '"';
        if (quoted)
            raw.remove_prefix(1);
        std::string value;
        if (!expandValue(raw, quoted, home, value))
            continue;
        if (value.empty()) {
            dirs.erase(std::string(name)); // the tool's ${VAR:-default} treats empty as unset
            continue;
        }
        if (value.front() != '/')
            continue; // a relative folder would depend on the current folder
        dirs[std::string(name)] = value;
    }
    return dirs;
}

std::string userDirectory(std::string_view name)
{
    std::string home = homeDirectory();
    std::string config = configHome();
    if (!config.empty()) {
        std::ifstream file(config + "/user-dirs.dirs", std::ios::binary);
        if (file) {
            std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            auto dirs = parseUserDirs(text, home);
            auto it = dirs.find(std::string(name));
            if (it != dirs.end())
                return it->second;
        }
    }
    if (home.empty())
        return {};
    return name == "DESKTOP" ? home + "/Desktop" : home;
}

} // namespace sys::os
