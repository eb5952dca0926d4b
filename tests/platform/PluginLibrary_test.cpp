#include "platform/DLL2.h"
#include "platform/ModulePath.h"
#include "platform/PluginLibrary.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <unistd.h>

using namespace OVN::GP;
namespace fs = std::filesystem;

namespace {

void touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// A plug-in layout below a temporary folder; the module file itself need not exist.
struct Layout {
    vt::test::TempHome home;
    fs::path root = home.path() / "Plug-Ins/Vellatone 7.plugin/Contents";
    fs::path module = root / "x64/Vellatone 7.so";
    fs::path common = home.path() / "common";

    Layout() { home.environment().set("VT_COMMON_FILES_DIR", common.string()); }
    fs::path resolve(const std::string& base, int32_t selector = 1, bool debugFirst = true)
    {
        return resolvePluginLibrary(module, base, "Vellatone 7", selector, debugFirst);
    }
};

} // namespace

TEST(PluginLibrary, FileNames)
{
    struct Case {
        bool debug;
        int32_t selector;
        const char* expected;
    };
    const Case cases[] = {
        {false, 1, "HvxVellatoneTDSP_x64.so"}, {true, 1, "HvxVellatoneTDSP_x64D.so"},
        {false, 2, "HvxVellatoneTDSP64.so"},   {true, 2, "HvxVellatoneTDSP64D.so"},
        {false, 0, "HvxVellatoneTDSP_x64.so"}, {false, 7, "HvxVellatoneTDSP_x64.so"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pluginLibraryFileName("HvxVellatoneTDSP", c.debug, c.selector), c.expected);
}

TEST(PluginLibrary, SearchFolders)
{
    Layout layout;
    EXPECT_EQ(pluginSearchFolder(layout.module, "Vellatone 7", kPluginFolderModule), layout.root / "x64");
    EXPECT_EQ(pluginSearchFolder(layout.module, "Vellatone 7", kPluginFolderParent), layout.root);
    EXPECT_EQ(pluginSearchFolder(layout.module, "Vellatone 7", kPluginFolderTools), layout.root / "tools");
    // The installed folder counts only when the maker's folder exists.
    EXPECT_TRUE(pluginSearchFolder(layout.module, "Vellatone 7", kPluginFolderInstalled).empty());
    fs::create_directories(layout.common / "Orvanne");
    EXPECT_EQ(pluginSearchFolder(layout.module, "Vellatone 7", kPluginFolderInstalled),
              layout.common / "Orvanne/Vellatone 7");
    EXPECT_TRUE(pluginSearchFolder(layout.module, "Vellatone 7", 4).empty());
}

// Which candidate wins: debug names first (in a development build), then the module's folder,
// its parent, the parent's tools, the installed folder. Only a regular file counts.
TEST(PluginLibrary, SearchOrder)
{
    const std::string base = "HvxVellatoneTDSP";
    {
        Layout layout; // only the release file in tools
        touch(layout.root / "tools/HvxVellatoneTDSP_x64.so");
        EXPECT_EQ(layout.resolve(base), layout.root / "tools/HvxVellatoneTDSP_x64.so");
    }
    {
        Layout layout; // a debug build anywhere wins, but only where debug names are tried
        touch(layout.root / "x64/HvxVellatoneTDSP_x64.so");
        touch(layout.common / "Orvanne/Vellatone 7/HvxVellatoneTDSP_x64D.so");
        EXPECT_EQ(layout.resolve(base, 1, true), layout.common / "Orvanne/Vellatone 7/HvxVellatoneTDSP_x64D.so");
        EXPECT_EQ(layout.resolve(base, 1, false), layout.root / "x64/HvxVellatoneTDSP_x64.so");
    }
    {
        Layout layout; // the module's folder before its parent
        touch(layout.root / "x64/HvxVellatoneTDSP_x64.so");
        touch(layout.root / "HvxVellatoneTDSP_x64.so");
        EXPECT_EQ(layout.resolve(base), layout.root / "x64/HvxVellatoneTDSP_x64.so");
    }
    {
        Layout layout; // a folder or a dangling link of that name is no library
        fs::create_directories(layout.root / "x64/HvxVellatoneTDSP_x64.so");
        fs::create_directories(layout.root / "tools");
        fs::create_symlink(layout.root / "missing.so", layout.root / "tools/HvxVellatoneTDSP_x64.so");
        EXPECT_TRUE(layout.resolve(base).empty());
        touch(layout.common / "Orvanne/Vellatone 7/HvxVellatoneTDSP_x64.so");
        EXPECT_EQ(layout.resolve(base), layout.common / "Orvanne/Vellatone 7/HvxVellatoneTDSP_x64.so");
    }
    {
        Layout layout; // selector 2 names, and a link to a file counts
        touch(layout.home.path() / "real.so");
        fs::create_directories(layout.root);
        fs::create_symlink(layout.home.path() / "real.so", layout.root / "HvxVellatoneTDSP64.so");
        EXPECT_EQ(layout.resolve(base, 2), layout.root / "HvxVellatoneTDSP64.so");
        EXPECT_TRUE(layout.resolve(base, 1).empty());
    }
    {
        // No maker folder: nothing relative to the current folder is ever tried.
        Layout layout;
        fs::path previous = fs::current_path();
        fs::current_path(layout.home.path());
        touch(layout.home.path() / "HvxVellatoneTDSP_x64.so");
        EXPECT_TRUE(resolvePluginLibrary(fs::path(), base, "Vellatone 7", 1, true).empty());
        fs::current_path(previous);
    }
}

TEST(PluginLibrary, ModulePathIsThisProgram)
{
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    ASSERT_GT(length, 0);
    EXPECT_EQ(modulePath(), fs::path(std::string(buffer, static_cast<size_t>(length))));
    EXPECT_EQ(&modulePath(), &modulePath());
    EXPECT_NE(moduleHandle(), nullptr);
}

// The test library built beside this program is found (module folder) and loaded.
TEST(PluginLibrary, LoadsTheTestLibrary)
{
    vt::test::TempHome home;
    EXPECT_EQ(resolvePluginLibraryFile("VtTestPlugin", "Vellatone 7", 1),
              modulePath().parent_path() / "VtTestPlugin_x64.so");
    OVN::UIA::DLL2 library("VtTestPlugin", "Vellatone 7", 1);
    ASSERT_NE(library.handle(), nullptr);
    auto answer = reinterpret_cast<int (*)()>(library.getProcAddress("vtTestPluginAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.getProcAddress("noSuchFunction"), nullptr);
}

TEST(PluginLibrary, FailuresOfTheLibraryHandle)
{
    vt::test::TempHome home;
    try {
        OVN::UIA::DLL2 missing("NoSuchLibrary", "Vellatone 7", 1);
        ADD_FAILURE() << "no error for a library that is nowhere";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot resolve plugin NoSuchLibrary");
    }
    // A file that is found but is no library loads as a null handle.
    fs::path bogus = modulePath().parent_path() / "VtBogusPlugin_x64.so";
    touch(bogus);
    {
        OVN::UIA::DLL2 library("VtBogusPlugin", "Vellatone 7", 1);
        EXPECT_EQ(library.handle(), nullptr);
        EXPECT_EQ(library.getProcAddress("vtTestPluginAnswer"), nullptr);
    }
    fs::remove(bogus);
}
