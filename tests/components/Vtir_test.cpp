// ".vtir" files: the writer against an independent script, the reader's header checks, and
// the unscrambled payload against sox and Python's soundfile.

#include "components/cabinets/AudioDecoder.h"
#include "components/cabinets/VtirFormat.h"
#include "components/cabinets/VtirReader.h"
#include "components/cabinets/VtirWriter.h"
#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using OVN::VLTR::COMP::AudioDecoder;
using OVN::VLTR::COMP::VtirReader;
using OVN::VLTR::COMP::VtirWriter;
namespace Vtir = OVN::VLTR::COMP::Vtir;

namespace {

fs::path tempDir()
{
    fs::path dir = fs::path(testing::TempDir()) / "vtir";
    fs::create_directories(dir);
    return dir;
}

std::vector<uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

struct Decoded {
    bool ok = false;
    int32_t rate = 0;
    int32_t channels = 0;
    std::vector<float> samples; // interleaved
    std::vector<uint8_t> payload;
};

Decoded decode(const fs::path& path, int32_t requestedType)
{
    Decoded result;
    OVN::GP::MemoryStream stream;
    std::unique_ptr<AudioDecoder> decoder = VtirReader::openCabinetResponse(path, stream, requestedType);
    if (!decoder)
        return result;
    result.rate = decoder->sampleRate();
    result.channels = decoder->channelCount();
    result.samples.resize(static_cast<size_t>(decoder->frameCount() * decoder->channelCount()));
    const int64_t got = decoder->readFrames(result.samples.data(), decoder->frameCount());
    result.ok = got == decoder->frameCount();
    decoder->close();
    const auto& memory = stream.memory();
    result.payload.assign(memory.data(), memory.data() + memory.size());
    return result;
}

// Interleaved float samples of a WAVE file as Python's soundfile reads them.
std::vector<float> soundfileSamples(const fs::path& wave, const fs::path& raw)
{
    const std::string script = "import soundfile as sf, sys; d, r = sf.read(sys.argv[1], dtype='float32', "
                               "always_2d=True); open(sys.argv[2], 'wb').write(d.tobytes())";
    const std::string command = std::string(VT_PYTHON) + " -c \"" + script + "\" " + quoted(wave) + " " + quoted(raw);
    if (std::system(command.c_str()) != 0)
        return {};
    const std::vector<uint8_t> bytes = readBytes(raw);
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

struct WaveCase {
    const char* name;
    const char* soxFormat; // output options of sox
    uint32_t version;
    int32_t typeId;
};

// 16-bit mono with an odd frame count (441 samples at sox's default rate come out as 405 at
// 44100 Hz) leaves a WAVE whose length is not a whole number of words.
const WaveCase kWaveCases[] = {
    {"pcm24_stereo", "-r 48000 -c 2 -b 24", 2, Vtir::kTypeMatchedCabinetPro},
    {"pcm16_mono_odd", "-r 44100 -c 1 -b 16", 3, Vtir::kTypeControlRoomCustom},
    {"float_stereo", "-r 96000 -c 2 -e floating-point -b 32", 2, Vtir::kTypeMatchedCabinetPro},
};

class VtirWaveTest : public testing::TestWithParam<WaveCase> {};

TEST_P(VtirWaveTest, WritersAgreeAndPayloadDecodesLikeTheReferenceTools)
{
    const WaveCase& c = GetParam();
    const fs::path dir = tempDir() / c.name;
    fs::create_directories(dir);
    const fs::path wave = dir / "in.wav";
    const std::string make = std::string("sox -n ") + c.soxFormat + " " + quoted(wave)
        + " synth 441s sine 440 sine 1000 vol 0.5 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::vector<uint8_t> waveBytes = readBytes(wave);
    ASSERT_GT(waveBytes.size(), 44u);
    if (std::string(c.name) == "pcm16_mono_odd") {
        EXPECT_NE(waveBytes.size() % 4, 0u);
    }

    const fs::path ours = dir / "ours.vtir";
    const fs::path script = dir / "script.vtir";
    ASSERT_TRUE(VtirWriter::writeFile(ours, waveBytes, c.version, c.typeId));
    const std::string encode = std::string(VT_PYTHON) + " " + VT_VTIR_SCRIPT + " encode --version "
        + std::to_string(c.version) + " --type " + std::to_string(c.typeId) + " " + quoted(wave) + " " + quoted(script);
    ASSERT_EQ(std::system(encode.c_str()), 0);
    const std::vector<uint8_t> ourBytes = readBytes(ours);
    EXPECT_EQ(ourBytes, readBytes(script));
    EXPECT_EQ(ourBytes, VtirWriter::encode(waveBytes, c.version, c.typeId));
    ASSERT_GE(ourBytes.size(), 4u);
    EXPECT_EQ(std::string(ourBytes.begin(), ourBytes.begin() + 4), "ritv");
    EXPECT_EQ(ourBytes.size() % 4, 0u);

    const Decoded a = decode(ours, Vtir::kTypeMatchedCabinetPro);
    const Decoded b = decode(script, Vtir::kTypeMatchedCabinetPro);
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(a.samples, b.samples);
    ASSERT_GT(a.channels, 0);
    const size_t frames = a.samples.size() / static_cast<size_t>(a.channels);
    EXPECT_GT(frames, 300u);

    // The unscrambled payload is the WAVE file (plus zero padding to a whole word).
    ASSERT_GE(a.payload.size(), waveBytes.size());
    EXPECT_TRUE(std::equal(waveBytes.begin(), waveBytes.end(), a.payload.begin()));
    const fs::path payload = dir / "payload.wav";
    writeBytes(payload, a.payload);
    EXPECT_EQ(run("soxi -r " + quoted(payload) + " 2>/dev/null"), std::to_string(a.rate));
    EXPECT_EQ(run("soxi -c " + quoted(payload) + " 2>/dev/null"), std::to_string(a.channels));
    EXPECT_EQ(run("soxi -s " + quoted(payload) + " 2>/dev/null"), std::to_string(frames));
    EXPECT_EQ(soundfileSamples(payload, dir / "payload.raw"), a.samples);
}

INSTANTIATE_TEST_SUITE_P(Formats, VtirWaveTest, testing::ValuesIn(kWaveCases),
                         [](const testing::TestParamInfo<WaveCase>& info) { return std::string(info.param.name); });

// A small two-channel 16-bit WAVE file made here, for the header cases.
std::vector<uint8_t> smallWave()
{
    const fs::path wave = tempDir() / "small.wav";
    const std::string make = "sox -n -r 48000 -c 2 -b 16 " + quoted(wave) + " synth 64s sine 300 2>/dev/null";
    if (std::system(make.c_str()) != 0)
        return {};
    return readBytes(wave);
}

std::vector<uint8_t> withWord(std::vector<uint8_t> bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

TEST(VtirReader, HeaderDecidesWhichReaderAccepts)
{
    const std::vector<uint8_t> wave = smallWave();
    ASSERT_FALSE(wave.empty());
    const std::vector<uint8_t> good = VtirWriter::encode(wave, 2, Vtir::kTypeMatchedCabinetPro);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* fileName;
        int32_t requested;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"pro file, pro reader", good, "a.vtir", 156000, true},
        {"pro file, custom control room", good, "a.vtir", 119000, false},
        {"custom control room file, pro reader", VtirWriter::encode(wave, 2, 119000), "a.vtir", 156000, true},
        {"reverb type", VtirWriter::encode(wave, 2, 118000), "a.vtir", 156000, false},
        {"version 1", VtirWriter::encode(wave, 1, 156000), "a.vtir", 156000, false},
        {"version 0", VtirWriter::encode(wave, 0, 156000), "a.vtir", 156000, false},
        {"later version", VtirWriter::encode(wave, 7, 156000), "a.vtir", 156000, true},
        {"wrong magic", withWord(good, 0, 0x52494646u), "a.vtir", 156000, false},
        {"upper-case extension", good, "B.VTIR", 156000, true},
        {"mixed-case extension", good, "c.VtIr", 156000, true},
        {"other extension", good, "d.wav", 156000, false},
        {"no extension", good, "vtir", 156000, false},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 40), "e.vtir", 156000, false},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + Vtir::kHeaderBytes), "f.vtir", 156000,
         false},
        {"trailing partial word", [&] { auto b = good; b.insert(b.end(), {1, 2, 3}); return b; }(), "g.vtir",
         156000, true},
        {"reserved words set", withWord(withWord(good, 12, 0xFFFFFFFFu), 68, 1234), "h.vtir", 156000, true},
        {"payload not scrambled", [&] {
             auto b = good;
             std::copy(wave.begin(), wave.end(), b.begin() + Vtir::kHeaderBytes);
             return b;
         }(), "i.vtir", 156000, false},
    };
    const Decoded reference = [&] {
        writeBytes(tempDir() / "reference.vtir", good);
        return decode(tempDir() / "reference.vtir", 156000);
    }();
    ASSERT_TRUE(reference.ok);
    ASSERT_EQ(reference.channels, 2);
    ASSERT_EQ(reference.rate, 48000);
    for (const Case& c : cases) {
        const fs::path path = tempDir() / c.fileName;
        writeBytes(path, c.bytes);
        const Decoded d = decode(path, c.requested);
        EXPECT_EQ(d.ok, c.accepted) << c.name;
        if (d.ok) {
            EXPECT_EQ(d.samples, reference.samples) << c.name;
        }
        fs::remove(path);
    }
    OVN::GP::MemoryStream stream;
    EXPECT_EQ(VtirReader::openCabinetResponse(tempDir() / "missing.vtir", stream, 156000), nullptr);
}

TEST(VtirReader, RefusesPayloadAboveTheSizeCapWithoutReadingIt)
{
    const std::vector<uint8_t> wave = smallWave();
    ASSERT_FALSE(wave.empty());
    const fs::path path = tempDir() / "huge.vtir";
    writeBytes(path, VtirWriter::encode(wave, 2, Vtir::kTypeMatchedCabinetPro));
    // A sparse tail: the file system reports the size without storing the bytes.
    fs::resize_file(path, Vtir::kHeaderBytes + Vtir::kMaxPayloadBytes + 4);
    EXPECT_FALSE(decode(path, Vtir::kTypeMatchedCabinetPro).ok);
    fs::resize_file(path, Vtir::kHeaderBytes + Vtir::kMaxPayloadBytes);
    // At the cap the payload is read, but the RIFF size no longer matches the bytes present.
    EXPECT_FALSE(decode(path, Vtir::kTypeMatchedCabinetPro).ok);
    fs::remove(path);
}

TEST(VtirReader, UnscramblingTwiceGivesTheBytesBack)
{
    std::vector<uint8_t> bytes(103);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> copy = bytes;
    VtirReader::unscramble(copy.data(), copy.size());
    EXPECT_NE(copy, bytes);
    // The trailing partial word is left alone.
    EXPECT_TRUE(std::equal(copy.end() - 3, copy.end(), bytes.end() - 3));
    VtirReader::unscramble(copy.data(), copy.size());
    EXPECT_EQ(copy, bytes);
}

TEST(VtirReader, ImpulseResponsePathIsByLowerCasedExtension)
{
    const std::pair<const char*, bool> cases[] = {
        {"a/b/Jump_A.vtir", true}, {"Jump_A.VTIR", true}, {"x.Vtir", true}, {"x.vtir.wav", false},
        {"x.vtirx", false},        {"x.vti", false},      {"vtir", false},  {".vtir", false},
        {"dir.vtir/file", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(VtirReader::isImpulseResponsePath(path), expected) << path;
}

} // namespace
