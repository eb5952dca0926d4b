#include "sys/registry/Key.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vt::sys::registry;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// Every test gets its own hive folders.
class RegistryLayer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "vtreg.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        userRoot = root / "user" / "Orvanne";
        machineRoot = root / "machine" / "Orvanne";
        ::setenv("VT_REGISTRY_USER_ROOT", userRoot.c_str(), 1);
        ::setenv("VT_REGISTRY_MACHINE_ROOT", machineRoot.c_str(), 1);
        ::unsetenv("VT_REGISTRY_MACHINE_READONLY");
    }
    void TearDown() override {
        ::unsetenv("VT_REGISTRY_MACHINE_READONLY");
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    fs::path userHive() const { return userRoot / "registry.json"; }

    // Files in a hive folder other than the hive and its lock file (left-over temporaries).
    static std::vector<std::string> strayFiles(const fs::path& folder) {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "registry.json" && name != "registry.json.lock" && name != "registry-32bit.json" &&
                name != "registry-32bit.json.lock")
                stray.push_back(name);
        }
        return stray;
    }

    fs::path root, userRoot, machineRoot;
};

TEST_F(RegistryLayer, TypedValuesRoundTripWithTheirRegistryDataImage) {
    struct Case {
        const char* name;
        Value value;
        std::vector<uint8_t> data;
    };
    const std::vector<Case> cases = {
        {"Text", Value::sz(u"A\u00e9\U0001F3B8"), {'A', 0, 0xE9, 0, 0x3C, 0xD8, 0xB8, 0xDF, 0, 0}},
        {"Empty", Value::sz(u""), {0, 0}},
        {"Expand", Value::expandSz(u"%HOME%"), {'%', 0, 'H', 0, 'O', 0, 'M', 0, 'E', 0, '%', 0, 0, 0}},
        {"Multi", Value::multiSz({u"a", u"bc"}), {'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0}},
        {"Dword", Value::dword(0x3F800000), {0x00, 0x00, 0x80, 0x3F}},
        {"Qword", Value::qword(0xFFFFFFFFFFFFFFFFull), std::vector<uint8_t>(8, 0xFF)},
        {"Binary", Value::binary({0x00, 0xAB, 0xFF}), {0x00, 0xAB, 0xFF}},
        {"NoBytes", Value::binary({}), {}},
        {"", Value::dword(7), {7, 0, 0, 0}}, // the key's default value
    };
    Key key;
    ASSERT_EQ(Key::create(Hive::CurrentUser, View::Bits64, "Software\\Orvanne\\Test", key), Status::Success);
    for (const auto& c : cases)
        ASSERT_EQ(key.setValue(c.name, c.value), Status::Success) << c.name;

    // A fresh key object reads what is on disk.
    Key reader;
    ASSERT_EQ(Key::open(Hive::CurrentUser, View::Bits64, "Software\\Orvanne\\Test", Access::Read, reader),
              Status::Success);
    for (const auto& c : cases) {
        Value read;
        ASSERT_EQ(reader.queryValue(c.name, read), Status::Success) << c.name;
        EXPECT_TRUE(read == c.value) << c.name;
        EXPECT_EQ(read.data(), c.data) << c.name;
    }
    // Values list in the order they were made.
    std::string name;
    ValueType type;
    for (uint32_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(reader.enumValue(i, name, &type), Status::Success);
        EXPECT_EQ(name, cases[i].name);
        EXPECT_EQ(type, cases[i].value.type);
    }
    EXPECT_EQ(reader.enumValue(static_cast<uint32_t>(cases.size()), name), Status::NoMoreItems);
}

// The hive is plain JSON that an outside parser reads as documented, and a hive written by an
// outside program reads back.
TEST_F(RegistryLayer, HiveFileIsTheDocumentedJson) {
    Key key;
    ASSERT_EQ(Key::create(Hive::CurrentUser, View::Bits64, "Software\\Orvanne\\Vellatone 7", key), Status::Success);
    ASSERT_EQ(key.setValue("Name", Value::sz(u"Gr\u00fcn")), Status::Success);
    ASSERT_EQ(key.setValue("Count", Value::dword(42)), Status::Success);
    ASSERT_EQ(key.setValue("Blob", Value::binary({0xDE, 0xAD})), Status::Success);
    ASSERT_EQ(key.setValue("List", Value::multiSz({u"x", u"y"})), Status::Success);
    const std::string script =
        "import json,sys\n"
        "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
        "v=d['root']['keys']['Software']['keys']['Orvanne']['keys']['Vellatone 7']['values']\n"
        "print(d['format'],d['version'],v['Name']['type'],v['Name']['data'],v['Count']['data'],"
        "bytes.fromhex(v['Blob']['data']).hex(),'|'.join(v['List']['data']),sep=';')\n";
    writeFile(root / "check.py", script);
    EXPECT_EQ(run(std::string(VT_PYTHON) + " " + (root / "check.py").string() + " '" + userHive().string() + "'"),
              "Orvanne registry hive;1;sz;Gr\u00fcn;42;dead;x|y\n");

    const std::string writer =
        "import json,sys\n"
        "d={'format':'Orvanne registry hive','version':1,'root':{'keys':{'A':{'values':{"
        "'Q':{'type':'qword','data':2**64-1},'T':{'type':'expand_sz','data':'\\u00e9\\U0001f3b8'}}}}}}\n"
        "json.dump(d,open(sys.argv[1],'w'))\n";
    writeFile(root / "write.py", writer);
    fs::create_directories(machineRoot);
    ASSERT_EQ(std::system((std::string(VT_PYTHON) + " " + (root / "write.py").string() + " '" +
                           (machineRoot / "registry.json").string() + "'")
                              .c_str()),
              0);
    Key machine;
    ASSERT_EQ(Key::open(Hive::LocalMachine, View::Bits64, "a", Access::Read, machine), Status::Success);
    Value q, t;
    ASSERT_EQ(machine.queryValue("q", q), Status::Success);
    EXPECT_EQ(q.type, ValueType::Qword);
    EXPECT_EQ(q.number, 0xFFFFFFFFFFFFFFFFull);
    ASSERT_EQ(machine.queryValue("T", t), Status::Success);
    EXPECT_EQ(t.text, u"\u00e9\U0001F3B8");
}

TEST_F(RegistryLayer, KeysAndValueNamesIgnoreAsciiCaseAndKeepTheirOwn) {
    Key key;
    bool created = false;
    ASSERT_EQ(Key::create(Hive::CurrentUser, View::Bits64, "Software\\Orvanne\\", key, &created), Status::Success);
    EXPECT_TRUE(created);
    EXPECT_EQ(key.path(), "Software\\Orvanne");
    ASSERT_EQ(key.setValue("Volume", Value::dword(1)), Status::Success);
    ASSERT_EQ(key.setValue("VOLUME", Value::dword(2)), Status::Success);

    Key again;
    ASSERT_EQ(Key::create(Hive::CurrentUser, View::Bits64, "SOFTWARE\\orvanne", again, &created), Status::Success);
    EXPECT_FALSE(created);
    Value v;
    ASSERT_EQ(again.queryValue("volume", v), Status::Success);
    EXPECT_EQ(v.number, 2u);
    std::string name;
    ASSERT_EQ(again.enumValue(0, name), Status::Success);
    EXPECT_EQ(name, "Volume");
    EXPECT_EQ(again.enumValue(1, name), Status::NoMoreItems);

    Key root;
    ASSERT_EQ(Key::open(Hive::CurrentUser, View::Bits64, "", Access::Read, root), Status::Success);
    ASSERT_EQ(root.enumSubKey(0, name), Status::Success);
    EXPECT_EQ(name, "Software");
}

TEST_F(RegistryLayer, ErrorsAreTheRegistrysCodes) {
    Key key, reader, other;
    EXPECT_EQ(Key::open(Hive::CurrentUser, View::Bits64, "Missing", Access::Read, key), Status::NotFound);
    EXPECT_FALSE(key.isOpen());
    Value v;
    EXPECT_EQ(key.queryValue("x", v), Status::InvalidHandle);

    ASSERT_EQ(Key::create(Hive::CurrentUser, View::Bits64, "A\\B\\C", key), Status::Success);
    EXPECT_EQ(key.queryValue("x", v), Status::NotFound);
    EXPECT_EQ(key.deleteValue("x"), Status::NotFound);

    ASSERT_EQ(Key::open(Hive::CurrentUser, View::Bits64, "A\\B\\C", Access::Read, reader), Status::Success);
    EXPECT_EQ(reader.setValue("x", Value::dword(1)), Status::AccessDenied);

    // Only a key without sub-keys can be deleted; keys open on it then report its deletion.
    ASSERT_EQ(Key::open(Hive::CurrentUser, View::Bits64, "A", Access::ReadWrite, other), Status::Success);
    EXPECT_EQ(other.deleteSubKey("B"), Status::AccessDenied);
    EXPECT_EQ(other.deleteSubKey("B\\C"), Status::Success);
    EXPECT_EQ(key.setValue("x", Value::dword(1)), Status::KeyDeleted);
    EXPECT_EQ(reader.queryValue("x", v), Status::KeyDeleted);
    EXPECT_EQ(other.deleteSubKey("B\\C"), Status::NotFound);

    // Malformed paths, names and texts are refused before anything is written.
    const std::string before = readFile(userHive());
    const std::string longName(256, 'k');
    for (const std::string& path : {std::string("A\\\\B"), std::string("\\A"), longName, std::string("A\\\xFF")})
        EXPECT_EQ(Key::create(Hive::CurrentUser, View::Bits64, path, key), Status::InvalidParameter) << path;
    ASSERT_EQ(Key::create(Hive::CurrentUser, View::Bits64, "A", key), Status::Success);
    EXPECT_EQ(key.setValue("lone", Value::sz(std::u16string(1, u'\xD800'))), Status::InvalidParameter);
    Value wide = Value::dword(0);
    wide.number = 0x100000000ull;
    EXPECT_EQ(key.setValue("wide", wide), Status::InvalidParameter);
    EXPECT_EQ(key.setValue("none", Value()), Status::InvalidParameter);
    EXPECT_EQ(key.setValue(std::string(16384, 'v'), Value::dword(1)), Status::InvalidParameter);
    EXPECT_EQ(readFile(userHive()), before);
}

TEST_F(RegistryLayer, ThirtyTwoBitMachineViewIsATreeOfItsOwnAndTheUserHiveHasOne) {
    Key k64, k32, user64, user32;
    ASSERT_EQ(Key::create(Hive::LocalMachine, View::Bits64, "SOFTWARE\\Orvanne\\P", k64), Status::Success);
    ASSERT_EQ(k64.setValue("v", Value::dword(64)), Status::Success);
    EXPECT_EQ(Key::open(Hive::LocalMachine, View::Bits32, "SOFTWARE\\Orvanne\\P", Access::Read, k32),
              Status::NotFound);
    ASSERT_EQ(Key::create(Hive::LocalMachine, View::Bits32, "SOFTWARE\\Orvanne\\P", k32), Status::Success);
    ASSERT_EQ(k32.setValue("v", Value::dword(32)), Status::Success);
    Value v;
    ASSERT_EQ(k64.queryValue("v", v), Status::Success);
    EXPECT_EQ(v.number, 64u);
    EXPECT_TRUE(fs::exists(machineRoot / "registry-32bit.json"));

    ASSERT_EQ(Key::create(Hive::CurrentUser, View::Bits64, "Software\\X", user64), Status::Success);
    ASSERT_EQ(user64.setValue("v", Value::dword(1)), Status::Success);
    ASSERT_EQ(Key::open(Hive::CurrentUser, View::Bits32, "Software\\X", Access::Read, user32), Status::Success);
    ASSERT_EQ(user32.queryValue("v", v), Status::Success);
}

TEST_F(RegistryLayer, ReadOnlyMachineHiveRefusesChangesAndStillReads) {
    Key key;
    ASSERT_EQ(Key::create(Hive::LocalMachine, View::Bits64, "SOFTWARE\\Orvanne", key), Status::Success);
    ASSERT_EQ(key.setValue("v", Value::sz(u"kept")), Status::Success);
    const std::string before = readFile(machineRoot / "registry.json");

    ::setenv("VT_REGISTRY_MACHINE_READONLY", "1", 1);
    Key writer, reader;
    EXPECT_EQ(Key::create(Hive::LocalMachine, View::Bits64, "SOFTWARE\\Orvanne", writer), Status::AccessDenied);
    EXPECT_EQ(Key::open(Hive::LocalMachine, View::Bits64, "SOFTWARE\\Orvanne", Access::ReadWrite, writer),
              Status::AccessDenied);
    EXPECT_EQ(key.setValue("v", Value::sz(u"changed")), Status::AccessDenied);
    EXPECT_NE(lastErrorText().find("read-only"), std::string::npos) << lastErrorText();
    ASSERT_EQ(Key::open(Hive::LocalMachine, View::Bits64, "SOFTWARE\\Orvanne", Access::Read, reader),
              Status::Success);
    Value v;
    ASSERT_EQ(reader.queryValue("v", v), Status::Success);
    EXPECT_EQ(v.text, u"kept");
    EXPECT_EQ(readFile(machineRoot / "registry.json"), before);
    // The per-user hive stays writable.
    EXPECT_EQ(Key::create(Hive::CurrentUser, View::Bits64, "Software\\Orvanne", writer), Status::Success);
}

TEST_F(RegistryLayer, PerUserHiveIsPrivateToItsUser) {
    Key key;
    ASSERT_EQ(Key::create(Hive::CurrentUser, View::Bits64, "Software", key), Status::Success);
    struct stat st{};
    ASSERT_EQ(::stat(userHive().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(userRoot.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(Key::create(Hive::LocalMachine, View::Bits64, "SOFTWARE", key), Status::Success);
    ASSERT_EQ(::stat((machineRoot / "registry.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(RegistryLayer, HiveFolderFollowsXdgConfigHome) {
    ::unsetenv("VT_REGISTRY_USER_ROOT");
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string xdg = savedXdg ? savedXdg : "", home = savedHome ? savedHome : "";
    ::setenv("XDG_CONFIG_HOME", (root / "xdg").c_str(), 1);
    ::setenv("HOME", (root / "home").c_str(), 1);
    Key key;
    EXPECT_EQ(Key::create(Hive::CurrentUser, View::Bits64, "Software", key), Status::Success);
    EXPECT_TRUE(fs::exists(root / "xdg" / "Orvanne" / "registry.json"));
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(Key::create(Hive::CurrentUser, View::Bits64, "Software", key), Status::Success);
    EXPECT_TRUE(fs::exists(root / "home" / ".config" / "Orvanne" / "registry.json"));
    savedXdg ? ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    savedHome ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

// A hive file that is not a hive is reported with its path and the fault, every read and
// write fails with CorruptHive, and the file keeps every byte.
TEST_F(RegistryLayer, CorruptHiveIsReportedAndLeftUntouched) {
    const std::string head = R"({"format":"Orvanne registry hive","version":1,"root":)";
    std::string deep = head;
    for (int i = 0; i < 600; ++i)
        deep += R"({"keys":{"k":)";
    deep += "{}";
    for (int i = 0; i < 600; ++i)
        deep += "}}";
    deep += "}";
    struct Case {
        const char* what;
        std::string text;
        const char* mention;
    };
    const std::vector<Case> cases = {
        {"not JSON", "{\"format\": \"Orvanne registry hive\", \"version\": 1, \"root\": {", "not valid JSON"},
        {"empty file", "", "not valid JSON"},
        {"other format", R"({"format":"other","version":1,"root":{}})", "format"},
        {"newer version", R"({"format":"Orvanne registry hive","version":2,"root":{}})", "version"},
        {"no root", R"({"format":"Orvanne registry hive","version":1})", "root"},
        {"key not an object", head + R"({"keys":{"A":[]}}})", "\"A\""},
        {"unknown type", head + R"({"values":{"v":{"type":"link","data":1}}}})", "link"},
        {"dword too wide", head + R"({"values":{"v":{"type":"dword","data":4294967296}}}})", "32 bits"},
        {"negative qword", head + R"({"values":{"v":{"type":"qword","data":-1}}}})", "unsigned"},
        {"odd hex", head + R"({"values":{"v":{"type":"binary","data":"abc"}}}})", "odd"},
        {"text not a string", head + R"({"values":{"v":{"type":"sz","data":5}}}})", "text"},
        {"same name twice", head + R"({"keys":{"Soft":{},"SOFT":{}}}})", "twice"},
        {"key name with backslash", head + R"({"keys":{"a\\b":{}}}})", "invalid name"},
        {"lone surrogate", head + R"({"values":{"v":{"type":"sz","data":"\ud800"}}}})", "not valid JSON"},
        {"too deep", deep, "deeper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(userHive(), c.text);
        Key key;
        EXPECT_EQ(Key::open(Hive::CurrentUser, View::Bits64, "", Access::Read, key), Status::CorruptHive);
        EXPECT_NE(lastErrorText().find(userHive().string()), std::string::npos) << lastErrorText();
        EXPECT_NE(lastErrorText().find(c.mention), std::string::npos) << lastErrorText();
        EXPECT_EQ(Key::create(Hive::CurrentUser, View::Bits64, "Software\\New", key), Status::CorruptHive);
        EXPECT_EQ(readFile(userHive()), c.text);
        EXPECT_TRUE(strayFiles(userRoot).empty());
    }

    // A hive that turns corrupt under an open key: reads and writes fail, the bytes stay.
    writeFile(userHive(), head + "{}}");
    Key key;
    ASSERT_EQ(Key::open(Hive::CurrentUser, View::Bits64, "", Access::ReadWrite, key), Status::Success);
    const std::string garbage = "\x01\x02 not a hive \xFF";
    writeFile(userHive(), garbage);
    Value v;
    std::string name;
    EXPECT_EQ(key.queryValue("v", v), Status::CorruptHive);
    EXPECT_EQ(key.setValue("v", Value::dword(1)), Status::CorruptHive);
    EXPECT_EQ(key.deleteValue("v"), Status::CorruptHive);
    EXPECT_EQ(key.enumSubKey(0, name), Status::CorruptHive);
    EXPECT_EQ(readFile(userHive()), garbage);
}

TEST_F(RegistryLayer, OversizedHiveIsRefusedUnread) {
    writeFile(userHive(), "");
    fs::resize_file(userHive(), (64u << 20) + 1); // sparse: nothing is really written
    Key key;
    EXPECT_EQ(Key::open(Hive::CurrentUser, View::Bits64, "", Access::Read, key), Status::CorruptHive);
    EXPECT_NE(lastErrorText().find("larger than"), std::string::npos);
    EXPECT_EQ(fs::file_size(userHive()), (64u << 20) + 1);
}

// Settings written by one process are read by another, and processes writing the same hive
// at once lose nothing: every change re-reads the hive under the lock.
TEST_F(RegistryLayer, ConcurrentProcessesLoseNothing) {
    constexpr int children = 8;
    constexpr int valuesEach = 20;
    std::vector<pid_t> pids;
    for (int c = 0; c < children; ++c) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < valuesEach; ++i) {
                // Alternate between a shared key and one per child, so keys are made concurrently too.
                Key key;
                const std::string path = (i % 2) ? "Software\\Shared" : "Software\\Child" + std::to_string(c);
                const std::string name = "c" + std::to_string(c) + "v" + std::to_string(i);
                if (Key::create(Hive::CurrentUser, View::Bits64, path, key) != Status::Success ||
                    key.setValue(name, Value::dword(static_cast<uint32_t>(c * 1000 + i))) != Status::Success)
                    ++failures;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int found = 0;
    for (int c = 0; c < children; ++c) {
        for (int i = 0; i < valuesEach; ++i) {
            Key key;
            const std::string path = (i % 2) ? "Software\\Shared" : "Software\\Child" + std::to_string(c);
            ASSERT_EQ(Key::open(Hive::CurrentUser, View::Bits64, path, Access::Read, key), Status::Success);
            Value v;
            if (key.queryValue("c" + std::to_string(c) + "v" + std::to_string(i), v) == Status::Success &&
                v.number == static_cast<uint32_t>(c * 1000 + i))
                ++found;
        }
    }
    EXPECT_EQ(found, children * valuesEach);
    EXPECT_TRUE(strayFiles(userRoot).empty());
}

} // namespace
