#pragma once
// A temporary home folder for tests of the user's folders: HOME points at a fresh folder and
// the XDG and folder overrides are cleared; everything is put back at the end.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vt::test {

// Sets or unsets environment variables for its lifetime.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    void set(const std::string& name, const std::string& value)
    {
        remember(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name)
    {
        remember(name);
        unsetenv(name.c_str());
    }

private:
    void remember(const std::string& name)
    {
        if (m_saved.count(name))
            return;
        const char* value = std::getenv(name.c_str());
        m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> m_saved;
};

class TempHome {
public:
    TempHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vt-home-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        m_environment.set("HOME", m_path.string());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "VT_PUBLIC_DOCUMENTS_DIR", "VT_PROGRAM_FILES_DIR",
                                 "VT_COMMON_FILES_DIR", "VT_COMMON_FILES_X86_DIR"})
            m_environment.unset(name);
    }
    ~TempHome()
    {
        std::error_code error;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, error);
        std::filesystem::remove_all(m_path, error);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    ScopedEnvironment& environment() { return m_environment; }

private:
    std::filesystem::path m_path;
    ScopedEnvironment m_environment;
};

} // namespace vt::test
