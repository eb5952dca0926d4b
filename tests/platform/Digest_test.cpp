#include "platform/Digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using OVN::GP::digestHex;
using OVN::GP::toHexLower;

std::string runCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST(Digest, MatchesCoreutils)
{
    const std::pair<int, const char*> tools[] = {
        {OVN::GP::kDigestMd5, "md5sum"}, {OVN::GP::kDigestSha1, "sha1sum"}, {OVN::GP::kDigestSha256, "sha256sum"}};
    std::string binary;
    for (int i = 0; i < 1000; ++i)
        binary += static_cast<char>(i * 31);
    const std::string texts[] = {"", "abc", "The quick brown fox jumps over the lazy dog\n", binary,
                                 std::string("nul\0inside", 10)};
    const std::string path = testing::TempDir() + "/vt_digest_input.bin";
    for (const std::string& text : texts) {
        std::ofstream(path, std::ios::binary).write(text.data(), text.size());
        for (const auto& [kind, tool] : tools) {
            const std::string reference = runCommand(std::string(tool) + " '" + path + "'");
            ASSERT_GT(reference.size(), 32u) << tool << " did not run";
            EXPECT_EQ(digestHex(text, kind), reference.substr(0, reference.find(' '))) << tool << " of " << text.size();
        }
    }
    std::remove(path.c_str());
}

TEST(Digest, LengthByKindAndUnknownKinds)
{
    EXPECT_EQ(digestHex("x", 1).size(), 32u);
    EXPECT_EQ(digestHex("x", 2).size(), 40u);
    EXPECT_EQ(digestHex("x", 3).size(), 64u);
    for (int kind : {0, 4, -1, 256})
        EXPECT_EQ(digestHex("x", kind), "") << kind;
}

TEST(Digest, ToHexLower)
{
    EXPECT_EQ(toHexLower({}), "");
    EXPECT_EQ(toHexLower({0x00, 0x0F, 0xA5, 0xF0, 0xFF, 0x19}), "000fa5f0ff19");
}

} // namespace
