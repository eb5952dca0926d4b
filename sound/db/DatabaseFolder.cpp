#include "sound/db/DatabaseFolder.h"

#include "platform/TextConversion.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace OVN::VLTR::APP {

namespace {

// Environment values count only when they are absolute paths.
std::string absoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string localAppData()
{
    std::string data = absoluteEnv("XDG_DATA_HOME");
    if (!data.empty())
        return data;
    std::string home = absoluteEnv("HOME");
    if (home.empty()) {
        if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir)
            home = account->pw_dir;
    }
    return home + "/.local/share";
}

} // namespace

std::u16string databaseFolder()
{
    return OVN::GP::utf8ToWide(localAppData() + "/Orvanne/Vellatone 7/Database");
}

std::u16string databaseFilePath()
{
    return databaseFolder() + u"/vt7db";
}

} // namespace OVN::VLTR::APP
