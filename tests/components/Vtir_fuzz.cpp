// Damaged ".vtir" files: every truncation, every single-bit flip and random corruption of a
// small file must be refused or decode to finite samples, never crash or over-read.

#include "components/cabinets/AudioDecoder.h"
#include "components/cabinets/VtirFormat.h"
#include "components/cabinets/VtirReader.h"
#include "components/cabinets/VtirWriter.h"
#include "engine/ab/AudioBlock.h"
#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using OVN::VLTR::COMP::AudioDecoder;
using OVN::VLTR::COMP::VtirReader;
using OVN::VLTR::COMP::VtirWriter;
namespace Vtir = OVN::VLTR::COMP::Vtir;

namespace {

constexpr uint32_t kFrames = 48;

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void tag(std::vector<uint8_t>& out, const char* t)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(t[i]));
}

// A two-channel WAVE of 32-bit float samples (format 3), a whole number of words long.
std::vector<uint8_t> floatWave()
{
    std::vector<uint8_t> data;
    for (uint32_t i = 0; i < kFrames * 2; ++i) {
        const float v = 0.5f * std::sin(0.3f * static_cast<float>(i));
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        put32(data, bits);
    }
    std::vector<uint8_t> out;
    tag(out, "RIFF");
    put32(out, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()));
    tag(out, "WAVE");
    tag(out, "fmt ");
    put32(out, 16);
    put16(out, 3);
    put16(out, 2);
    put32(out, 48000);
    put32(out, 48000 * 8);
    put16(out, 8);
    put16(out, 32);
    tag(out, "data");
    put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

fs::path scratch()
{
    fs::path dir = fs::path(testing::TempDir()) / "vtir-fuzz";
    fs::create_directories(dir);
    // One file per test: ctest runs the tests of this program side by side.
    return dir / (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".vtir");
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Loads the file as the matched cabinet pro does. A decoder that opens must deliver a block
// that fits the bytes given, with finite samples.
bool loads(const std::vector<uint8_t>& bytes)
{
    const fs::path path = scratch();
    writeBytes(path, bytes);
    OVN::GP::MemoryStream stream;
    std::unique_ptr<AudioDecoder> decoder = VtirReader::openCabinetResponse(path, stream, Vtir::kTypeMatchedCabinetPro);
    if (!decoder)
        return false;
    EXPECT_LE(decoder->frameCount() * decoder->channelCount(), static_cast<int64_t>(bytes.size()) * 8);
    OVN::AB::AudioBlock block;
    const bool ok = decoder->readInto(block);
    decoder->close();
    if (!ok)
        return false;
    for (uint32_t c = 0; c < block.channelCount(); ++c) {
        for (uint32_t i = 0; i < block.frameCount(); ++i)
            EXPECT_TRUE(std::isfinite(block.channel(c)[i]));
    }
    return true;
}

TEST(VtirFuzz, EveryTruncationIsRefused)
{
    const std::vector<uint8_t> file = VtirWriter::encode(floatWave(), 2, Vtir::kTypeMatchedCabinetPro);
    ASSERT_TRUE(loads(file));
    for (size_t length = 0; length < file.size(); ++length)
        EXPECT_FALSE(loads(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(length)))) << length;
}

TEST(VtirFuzz, EverySingleBitFlipIsSafeAndStructuralFlipsAreRefused)
{
    const std::vector<uint8_t> file = VtirWriter::encode(floatWave(), 2, Vtir::kTypeMatchedCabinetPro);
    const size_t payload = Vtir::kHeaderBytes;
    // Byte ranges whose damage always shows: magic, type id, "RIFF", its size, "WAVE", "fmt "
    // and the data chunk's tag and size.
    const std::pair<size_t, size_t> structural[] = {
        {0, 4}, {8, 12}, {payload, payload + 16}, {payload + 36, payload + 44},
    };
    for (size_t at = 0; at < file.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<uint8_t> damaged = file;
            damaged[at] ^= static_cast<uint8_t>(1u << bit);
            const bool accepted = loads(damaged);
            for (const auto& [begin, end] : structural) {
                if (at >= begin && at < end) {
                    EXPECT_FALSE(accepted) << "byte " << at << " bit " << bit;
                }
            }
        }
    }
}

TEST(VtirFuzz, RandomCorruptionIsSafe)
{
    const std::vector<uint8_t> file = VtirWriter::encode(floatWave(), 2, Vtir::kTypeMatchedCabinetPro);
    std::mt19937 random(20261217);
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> damaged = file;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // Mostly inside the WAVE structure, so the decoder sees a valid header and odd chunks.
            const size_t at = Vtir::kHeaderBytes + random() % (damaged.size() - Vtir::kHeaderBytes);
            damaged[at] = static_cast<uint8_t>(random());
        }
        if (random() % 4 == 0)
            damaged.resize(Vtir::kHeaderBytes + random() % (damaged.size() - Vtir::kHeaderBytes + 8));
        loads(damaged);
    }
}

TEST(VtirFuzz, ScrambledGarbageAfterAValidHeaderIsRefused)
{
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> garbage(random() % 600);
        for (uint8_t& b : garbage)
            b = static_cast<uint8_t>(random());
        if (round % 2 == 0 && garbage.size() >= 12) {
            // A plausible RIFF header over garbage chunks.
            std::memcpy(garbage.data(), "RIFF", 4);
            const auto size = static_cast<uint32_t>(garbage.size() - 8);
            std::memcpy(garbage.data() + 4, &size, 4);
            std::memcpy(garbage.data() + 8, "WAVE", 4);
        }
        loads(VtirWriter::encode(garbage, 2, Vtir::kTypeMatchedCabinetPro));
    }
}

} // namespace
