#include "platform/Base64.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using OVN::GP::base64Decode;
using OVN::GP::base64Encode;

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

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

std::string decodeError(const std::string& text)
{
    try {
        base64Decode(text.data(), text.size());
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "(no error)";
}

// The test vectors of RFC 4648, section 10, both ways.
TEST(Base64, RfcVectorsRoundTrip)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        const std::string p = plain;
        EXPECT_EQ(base64Encode(p.data(), p.size()), encoded) << plain;
        const std::string e = encoded;
        EXPECT_EQ(base64Decode(e.data(), e.size()), bytesOf(p)) << encoded;
    }
}

TEST(Base64, EmptyInputs)
{
    EXPECT_EQ(base64Encode(nullptr, 0), "");
    EXPECT_TRUE(base64Decode(nullptr, 0).empty());
    EXPECT_TRUE(base64Decode("", 0).empty());
}

// Every byte value in every position of a 3-byte group, with the full alphabet in the output.
TEST(Base64, AllByteValuesRoundTrip)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 256 * 3 + 1; ++i)
        bytes.push_back(static_cast<uint8_t>(i * 7 + i / 256));
    const std::string text = base64Encode(bytes.data(), bytes.size());
    EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(base64Decode(text.data(), text.size()), bytes);
}

TEST(Base64, BadInputRaisesTheMatchingError)
{
    const std::string padding = "error: missing padding in base64 input string";
    const std::string bad = "error: base64 decode error";
    const std::pair<std::string, std::string> cases[] = {
        {"QUJDR", padding},        // 5 characters
        {"Zg=", padding},          // short padding
        {"Zg", padding},           // no padding at all
        {"Zm9vYg==\n", padding},   // a trailing line break makes the length odd
        {"!!!!", bad},             // outside the alphabet
        {"Zm9v\r\nYg", bad},       // line breaks are not part of the text
        {"Zm-_", bad},             // URL-safe alphabet is a different codec
        {std::string("Zm\0v", 4), bad},
        {"\xC3\xA4Zm", bad},
        {"====", bad},
        {"Z===", bad},
        {"Zg=A", bad},             // padding followed by a digit
        {"=Zm9", bad},
        {"Zg==Zm9v", bad},         // padding in the middle
        {"Zm9vYg==Zg==", bad},
    };
    for (const auto& [text, error] : cases)
        EXPECT_EQ(decodeError(text), error) << text;
}

// Digits left over after the last whole byte are ignored, as other decoders do.
TEST(Base64, UnusedTrailingBitsAreIgnored)
{
    EXPECT_EQ(base64Decode("QR==", 4), bytesOf("A"));
    EXPECT_EQ(base64Decode("QUK=", 4), bytesOf("AB"));
}

// Random blocks of every length remainder against coreutils' base64.
TEST(Base64, MatchesCoreutils)
{
    const std::string dir = testing::TempDir();
    std::mt19937 rng(20240611);
    for (size_t size : {1u, 2u, 3u, 57u, 58u, 1000u, 4099u}) {
        std::vector<uint8_t> bytes(size);
        for (auto& b : bytes)
            b = static_cast<uint8_t>(rng());
        const std::string path = dir + "/vt_base64_block.bin";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

        std::string reference = runCommand("base64 -w0 '" + path + "'");
        ASSERT_FALSE(reference.empty()) << "coreutils base64 did not run";
        const std::string ours = base64Encode(bytes.data(), bytes.size());
        EXPECT_EQ(ours, reference) << size;
        EXPECT_EQ(base64Decode(reference.data(), reference.size()), bytes) << size;
        std::remove(path.c_str());
    }
}

} // namespace
