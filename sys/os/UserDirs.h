#pragma once
// The user's home and XDG folders, found the way the xdg-user-dir tool finds them: the
// assignments of "$XDG_CONFIG_HOME/user-dirs.dirs" (default "$HOME/.config"), else the home
// folder ("Desktop" under it for the desktop). Any thread; reads the environment and the file
// on every call, so tests can point HOME and XDG_CONFIG_HOME elsewhere.

#include <map>
#include <string>
#include <string_view>

namespace sys::os {

// $HOME when it holds an absolute path, else the home folder of the user's account entry;
// empty when neither is known.
std::string homeDirectory();

// $XDG_CONFIG_HOME / $XDG_DATA_HOME when absolute (relative values are ignored, as the XDG
// base-directory rules say), else "<home>/.config" / "<home>/.local/share"; empty without a home.
std::string configHome();
std::string dataHome();

// The folder xdg-user-dir prints for name ("DOCUMENTS", "MUSIC", "DESKTOP", ...); empty when
// neither the file nor the home folder gives one.
std::string userDirectory(std::string_view name);

// The assignments of a user-dirs.dirs text: name (the part between "XDG_" and "_DIR") to the
// folder with $HOME replaced by home. Only the file's documented forms count:
// XDG_NAME_DIR="$HOME/..." or XDG_NAME_DIR="/...", quoted or not, shell escapes inside quotes;
// a later assignment replaces an earlier one and an empty value removes it. A line of any
// other form (a relative folder, another variable) is skipped.
std::map<std::string, std::string> parseUserDirs(std::string_view text, std::string_view home);

// An environment override: the variable's value when it is set to an absolute path, else "".
std::string absoluteFromEnvironment(const char* variable);

} // namespace sys::os
