#pragma once
// A fresh sound database in a temporary folder for each test, closed afterwards.

#include "sound/db/AttributeDefinitions.h"
#include "sound/db/Database.h"
#include "sound/db/Storage.h"

#include "platform/TextConversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace vt_test {

inline std::string makeTempDir()
{
    std::string pattern = testing::TempDir() + "sounddbXXXXXX";
    const char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool fileExists(const std::string& path)
{
    std::ifstream in(path);
    return in.good();
}

// Runs a command and returns its standard output.
inline std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

class SoundDbTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir = makeTempDir();
        dbPath = dir + "/vt7db";
        OVN::DB::definitionTables() = OVN::DB::DefinitionTables();
        OVN::DB::Config::resetStartupMessageForTesting();
    }
    void TearDown() override { OVN::DB::Database::instance().close(); }

    // Opens through the configuration, with the test folder as user attribute folder.
    bool open(bool checkName = false, bool readOnly = false, const std::string& product = "Vellatone 7")
    {
        return OVN::DB::Config::setUp(product, OVN::GP::utf8ToWide(dbPath), OVN::GP::utf8ToWide(dir), checkName, readOnly);
    }
    OVN::DB::Storage& storage() { return *OVN::DB::openStorage(); }

    std::string dir;
    std::string dbPath;
};

} // namespace vt_test
