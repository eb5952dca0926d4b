// Damaged hive files: every read either succeeds or reports a corrupt hive, and a corrupt hive
// is never written.

#include "sys/registry/Key.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace vt::sys::registry;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads everything the key tree holds, as a settings reader would.
void walk(const Key& key, int depth) {
    std::string name;
    for (uint32_t i = 0; depth < 8 && key.enumSubKey(i, name) == Status::Success; ++i) {
        Key child;
        if (key.openSubKey(name, Access::Read, child) == Status::Success)
            walk(child, depth + 1);
    }
    for (uint32_t i = 0; key.enumValue(i, name) == Status::Success; ++i) {
        Value value;
        if (key.queryValue(name, value) == Status::Success)
            (void)value.data();
    }
}

TEST(RegistryHiveFuzz, DamagedHivesAreReadOrRefusedNeverRewritten) {
    std::string pattern = ::testing::TempDir() + "vtregfuzz.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    ::setenv("VT_REGISTRY_USER_ROOT", root.c_str(), 1);
    const fs::path hive = root / "registry.json";

    {
        Key key, sub;
        ASSERT_EQ(Key::create(Hive::CurrentUser, View::Bits64, "Software\\Orvanne\\Vellatone 7", key),
                  Status::Success);
        ASSERT_EQ(key.setValue("Text", Value::sz(u"caf\u00e9 \U0001F3B8")), Status::Success);
        ASSERT_EQ(key.setValue("Multi", Value::multiSz({u"a", u"b"})), Status::Success);
        ASSERT_EQ(key.setValue("Dword", Value::dword(0xFFFFFFFF)), Status::Success);
        ASSERT_EQ(key.setValue("Qword", Value::qword(1ull << 40)), Status::Success);
        ASSERT_EQ(key.setValue("Blob", Value::binary({1, 2, 3, 0xFF})), Status::Success);
        ASSERT_EQ(key.createSubKey("Nested\\Deeper", sub), Status::Success);
        ASSERT_EQ(sub.setValue("", Value::expandSz(u"$HOME")), Status::Success);
    }
    const std::string valid = readFile(hive);
    const std::string alphabet = "{}[]\":,\\0123456789abcdefxu- \n\x80\xC3\xFF";

    std::mt19937 random(12345);
    // A fixed number of rounds, so that every run tries the same inputs.
    int corrupt = 0;
    for (int round = 0; round < 400; ++round) {
        std::string text = valid;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            switch (random() % 4) {
            case 0: text[at] = alphabet[random() % alphabet.size()]; break;
            case 1: text.erase(at, 1 + random() % 8); break;
            case 2: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            case 3: text.resize(at); break;
            }
        }
        std::ofstream(hive, std::ios::binary | std::ios::trunc) << text;

        Key key;
        const Status status = Key::open(Hive::CurrentUser, View::Bits64, "", Access::Read, key);
        ASSERT_TRUE(status == Status::Success || status == Status::CorruptHive) << static_cast<int>(status);
        if (status == Status::Success) {
            walk(key, 0);
            continue;
        }
        ++corrupt;
        Key writer;
        ASSERT_EQ(Key::create(Hive::CurrentUser, View::Bits64, "Software\\X", writer), Status::CorruptHive);
        ASSERT_EQ(readFile(hive), text);
    }
    EXPECT_GT(corrupt, 0);
    std::error_code ec;
    fs::remove_all(root, ec);
    ::unsetenv("VT_REGISTRY_USER_ROOT");
}

} // namespace
