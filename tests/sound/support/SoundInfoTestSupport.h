#pragma once
// Small helpers of the sound-information and legacy-document tests: a private temporary
// folder, whole-file reads and writes, and running outside tools.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace vt_test {

// A folder of its own under the test temporary folder, so that parallel runs never share files.
inline std::string makeSoundInfoTempDir()
{
    std::string pattern = testing::TempDir() + "soundinfoXXXXXX";
    const char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

inline std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs a command; its standard output, and its exit status in status when given.
inline std::string runCommand(const std::string& command, int* status = nullptr)
{
    std::string out;
    int result = -1;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        result = pclose(pipe);
    }
    if (status)
        *status = result;
    return out;
}

inline std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

} // namespace vt_test
