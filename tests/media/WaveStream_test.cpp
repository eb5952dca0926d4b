#include "engine/ab/AudioBlock.h"
#include "media/stream/StreamFactory.h"
#include "media/wave/ChunkList.h"
#include "media/wave/UnknownChunk.h"
#include "media/wave/WaveDecoderStream.h"
#include "media/wave/WaveEncoderStream.h"
#include "media/wave/WaveSampleConverter.h"
#include "platform/MemoryStorage.h"
#include "platform/MemoryStream.h"
#include "support/WaveFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

namespace {

using namespace OVN::MEDIA;
using namespace vt_media_test;
using OVN::MEDIA::DETAIL::kInverse16;
using OVN::MEDIA::DETAIL::kScale32;
namespace fs = std::filesystem;

void ensureWaveCodecs()
{
    if (findStreamFactory(extensionFactories(), "wav", true, nullptr, nullptr, false) == nullptr)
        registerWaveDecoder();
    if (findStreamFactory(extensionFactories(), "wav", false, nullptr, nullptr, false) == nullptr)
        registerWaveEncoder();
}

fs::path tempPath(const std::string& name)
{
    return fs::path(testing::TempDir()) / name;
}

// A decoder over a copy of the bytes, attached and opened.
struct MemoryDecoder {
    explicit MemoryDecoder(const Bytes& bytes) : data(bytes)
    {
        storage.openBuffer(OVN::GP::kModeRead, data.data(), data.size());
        decoder.attach(&storage, true, false);
        opened = decoder.open();
    }
    Bytes data;
    OVN::GP::MemoryStorage storage;
    WaveDecoderStream decoder;
    bool opened = false;
};

std::vector<uint32_t> readSizes(WaveDecoderStream& decoder, uint32_t blockFrames, uint32_t channels)
{
    OVN::AB::AudioBlock block(channels, blockFrames);
    std::vector<uint32_t> sizes;
    for (int i = 0; i < 100; ++i) {
        const uint32_t n = decoder.read(block);
        sizes.push_back(n);
        if (n == 0)
            break;
    }
    return sizes;
}

// Every frame of the stream, channel by channel.
std::vector<std::vector<float>> decodeAll(AudioDecoderStream& decoder, uint32_t channels, uint32_t blockFrames = 100)
{
    std::vector<std::vector<float>> out(channels);
    OVN::AB::AudioBlock block(channels, blockFrames);
    for (;;) {
        const uint32_t n = decoder.read(block);
        if (n == 0)
            break;
        for (uint32_t c = 0; c < channels; ++c)
            out[c].insert(out[c].end(), block.channel(c), block.channel(c) + n);
    }
    return out;
}

std::vector<int64_t> parseNumbers(const std::string& text)
{
    std::istringstream in(text);
    std::vector<int64_t> values;
    int64_t v;
    while (in >> v)
        values.push_back(v);
    return values;
}

// The samples libsndfile reads from a file, as int32 (every width left-justified), interleaved.
std::vector<int64_t> libsndfileInts(const fs::path& path)
{
    const std::string script = "import soundfile,sys; d,_=soundfile.read(sys.argv[1],dtype='int32',always_2d=True); "
                               "print(' '.join(str(int(v)) for v in d.reshape(-1)))";
    return parseNumbers(run(python() + " -c \"" + script + "\" " + quoted(path)));
}

std::vector<float> libsndfileFloats(const fs::path& path)
{
    const std::string script = "import soundfile,sys; d,_=soundfile.read(sys.argv[1],dtype='float32',always_2d=True); "
                               "print(' '.join(v.hex() for v in d.reshape(-1).astype(float)))";
    std::istringstream in(run(python() + " -c \"" + script + "\" " + quoted(path)));
    std::vector<float> values;
    std::string hex;
    while (in >> hex)
        values.push_back(static_cast<float>(std::strtod(hex.c_str(), nullptr)));
    return values;
}

TEST(WaveDecoder, ReadsInBlocksUntilTheEnd)
{
    MemoryDecoder m(pcm16File(2, 1000));
    ASSERT_TRUE(m.opened);
    const AudioFormat& f = m.decoder.format();
    EXPECT_TRUE(f.valid);
    EXPECT_EQ(f.frameCount, 1000u);
    EXPECT_EQ(f.channels, 2u);
    EXPECT_EQ(f.sampleRate, 44100u);
    EXPECT_EQ(f.bitRate, 44100u * 4 * 8);
    EXPECT_EQ(f.framesPerPacket, 8u); // channels x block align
    EXPECT_EQ(f.packetCount, 125u);
    EXPECT_TRUE(f.seekable);
    EXPECT_EQ(readSizes(m.decoder, 256, 2), (std::vector<uint32_t>{256, 256, 256, 232, 0}));

    // A seek moves the next read; frames past the data are silent.
    ASSERT_TRUE(m.decoder.seek(998));
    OVN::AB::AudioBlock block(2, 4);
    std::fill(block.channel(1), block.channel(1) + 4, 0.5f);
    EXPECT_EQ(m.decoder.read(block), 2u);
    EXPECT_EQ(block.channel(1)[1], float(pcm16Sample(999, 1)) * kInverse16);
    EXPECT_EQ(block.channel(1)[2], 0.0f);
    EXPECT_EQ(block.channel(1)[3], 0.0f);
}

TEST(WaveDecoder, ChannelCountsOfFileAndBlockDiffer)
{
    // Mono file into a stereo block: channel 0 only.
    MemoryDecoder mono(pcm16File(1, 10));
    ASSERT_TRUE(mono.opened);
    OVN::AB::AudioBlock stereo(2, 10);
    std::fill(stereo.channel(1), stereo.channel(1) + 10, 0.25f);
    ASSERT_EQ(mono.decoder.read(stereo), 10u);
    for (uint32_t f = 0; f < 10; ++f) {
        EXPECT_EQ(stereo.channel(0)[f], float(pcm16Sample(f, 0)) * kInverse16);
        EXPECT_EQ(stereo.channel(1)[f], 0.25f);
    }
    // Stereo file into a mono block: the left samples.
    MemoryDecoder two(pcm16File(2, 10));
    ASSERT_TRUE(two.opened);
    OVN::AB::AudioBlock single(1, 10);
    ASSERT_EQ(two.decoder.read(single), 10u);
    for (uint32_t f = 0; f < 10; ++f)
        EXPECT_EQ(single.channel(0)[f], float(pcm16Sample(f, 0)) * kInverse16);
    EXPECT_FALSE(single.channelState(0).peakValid);
}

TEST(WaveDecoder, OddChunksWithAndWithoutPadByte)
{
    Bytes data;
    for (uint32_t f = 0; f < 5; ++f)
        putU16(data, uint16_t(pcm16Sample(f, 0)));
    for (bool pad : {true, false}) {
        Bytes chunks;
        putChunk(chunks, "fmt ", formatBody(1, 1, 22050, 16));
        putChunk(chunks, "LIST", Bytes{'I', 'N', 'F', 'O', 'x'}, pad);
        putChunk(chunks, "data", data);
        MemoryDecoder m(riffWave(chunks));
        ASSERT_TRUE(m.opened) << "pad " << pad;
        EXPECT_EQ(m.decoder.format().frameCount, 5u);
        ASSERT_EQ(m.decoder.chunks().size(), 3u);
        EXPECT_EQ(m.decoder.chunks().at(1)->getSize(), 5u);
        const auto samples = decodeAll(m.decoder, 1);
        ASSERT_EQ(samples[0].size(), 5u);
        EXPECT_EQ(samples[0][4], float(pcm16Sample(4, 0)) * kInverse16);
    }
}

TEST(WaveDecoder, RefusesFilesItCannotDecode)
{
    const Bytes data(8, 0);
    auto file = [&](Bytes fmt, int64_t riffSize = -1, bool withData = true, bool withFormat = true) {
        Bytes chunks;
        if (withFormat)
            putChunk(chunks, "fmt ", fmt);
        if (withData)
            putChunk(chunks, "data", data);
        return riffWave(chunks, riffSize);
    };
    Bytes notRiff = pcm16File(1, 4);
    notRiff[0] = 'X';
    Bytes notWave = pcm16File(1, 4);
    notWave[8] = 'A';
    Bytes extensible = formatBody(0xFFFE, 2, 44100, 16);
    Bytes shortFormat = formatBody(1, 1, 44100, 16);
    shortFormat.resize(14);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"no RIFF mark", notRiff},
        {"no WAVE mark", notWave},
        {"extensible format", file(extensible)},
        {"ADPCM format", file(formatBody(2, 1, 44100, 16))},
        {"rate 0", file(formatBody(1, 1, 0, 16))},
        {"no channels", file(formatBody(1, 0, 44100, 16))},
        {"12-bit samples", file(formatBody(1, 1, 44100, 12))},
        {"4-bit samples", file(formatBody(1, 2, 44100, 4))},
        {"64-bit float", file(formatBody(3, 1, 44100, 64))},
        {"no data chunk", file(formatBody(1, 1, 44100, 16), -1, false)},
        {"no format chunk", file(formatBody(1, 1, 44100, 16), -1, true, false)},
        {"RIFF size 0", file(formatBody(1, 1, 44100, 16), 0)},
        {"data beyond the RIFF size", file(formatBody(1, 1, 44100, 16), 4 + 24)},
        {"format chunk shorter than its fields", file(shortFormat)},
        {"empty file", Bytes{}},
        {"header only", Bytes{'R', 'I', 'F', 'F', 0, 0}},
    };
    for (const Case& c : cases) {
        MemoryDecoder m(c.bytes);
        EXPECT_FALSE(m.opened) << c.what;
        OVN::AB::AudioBlock block(2, 16);
        EXPECT_EQ(m.decoder.read(block), 0u) << c.what;
    }
}

TEST(WaveDecoder, DamagedSizesAreBoundedByTheBytesPresent)
{
    // A data chunk cut short: the frame count covers what is there, reads stop there.
    Bytes cut = pcm16File(2, 100);
    cut.resize(cut.size() - 41); // 10 whole frames and one byte gone
    MemoryDecoder m(cut);
    ASSERT_TRUE(m.opened);
    EXPECT_EQ(m.decoder.format().frameCount, 89u);
    EXPECT_EQ(readSizes(m.decoder, 64, 2), (std::vector<uint32_t>{64, 25, 0}));

    // A foreign chunk claiming far more than the file holds is kept empty, and the list goes on
    // right behind its size field.
    Bytes chunks;
    putChunk(chunks, "fmt ", formatBody(1, 1, 8000, 8));
    putId(chunks, "junk");
    putU32(chunks, 0x7FFFFFF0);
    putChunk(chunks, "data", Bytes{127, 254, 0});
    MemoryDecoder huge(riffWave(chunks));
    ASSERT_TRUE(huge.opened);
    ASSERT_EQ(huge.decoder.chunks().size(), 3u);
    EXPECT_EQ(huge.decoder.chunks().at(1)->getSize(), 0u);
    const auto samples = decodeAll(huge.decoder, 1);
    EXPECT_EQ(samples[0], (std::vector<float>{0.0f, 1.0f, -1.0f}));

    // A foreign chunk a little past the end (within 32 bytes) is kept at its stated size.
    Bytes tail;
    putChunk(tail, "fmt ", formatBody(1, 1, 8000, 8));
    putChunk(tail, "data", Bytes{1, 2});
    putId(tail, "note");
    putU32(tail, 20);
    tail.insert(tail.end(), {'a', 'b', 'c'});
    MemoryDecoder near(riffWave(tail));
    ASSERT_TRUE(near.opened);
    ASSERT_EQ(near.decoder.chunks().size(), 3u);
    auto* note = dynamic_cast<const UnknownChunk*>(near.decoder.chunks().at(2));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->getSize(), 20u);
    EXPECT_EQ(note->body().size(), 20u);
    EXPECT_EQ(note->body()[2], 'c');
    EXPECT_EQ(note->body()[3], 0);
}

// Reads files sox wrote in each sample coding and compares every sample with libsndfile's
// reading of the same file, converted by the decoder's scale.
TEST(WaveDecoder, ReadsWhatSoxWrites)
{
    struct Case {
        const char* soxArgs;
        uint32_t bits;
        uint32_t kind;
        uint32_t channels;
    };
    const Case cases[] = {
        {"-b 8 -e unsigned", 8, 1, 1},
        {"-b 16 -e signed", 16, 1, 2},
        {"-b 24 -e signed", 24, 1, 2},
        {"-b 32 -e signed", 32, 1, 3},
        {"-b 32 -e floating-point", 32, 3, 2},
    };
    for (const Case& c : cases) {
        const fs::path path = tempPath("sox-" + std::to_string(c.bits) + "-" + std::to_string(c.kind) + ".wav");
        const std::string command = "sox -n -r 48000 -c " + std::to_string(c.channels) + " " + c.soxArgs + " -t wavpcm "
                                    + quoted(path) + " synth 0.02 sine 440 sine 660 square 100 gain -0.5";
        int status = 0;
        run(command + " 2>&1", &status);
        ASSERT_EQ(status, 0) << command;

        auto decoder = (ensureWaveCodecs(), openFileDecoder(path));
        ASSERT_NE(decoder, nullptr);
        ASSERT_TRUE(decoder->open()) << c.soxArgs;
        const AudioFormat f = decoder->format();
        EXPECT_EQ(f.sampleRate, 48000u);
        EXPECT_EQ(f.channels, c.channels);
        EXPECT_EQ(f.bitsPerSample, c.bits);
        EXPECT_EQ(f.sampleKind, c.kind);
        EXPECT_EQ(f.frameCount, 960u);
        const auto got = decodeAll(*decoder, c.channels, 97);
        decoder->detach();

        if (c.kind == 3) {
            const std::vector<float> expected = libsndfileFloats(path);
            ASSERT_EQ(expected.size(), 960u * c.channels);
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(got[i % c.channels][i / c.channels], expected[i]) << c.soxArgs << " sample " << i;
            continue;
        }
        const std::vector<int64_t> ints = libsndfileInts(path);
        ASSERT_EQ(ints.size(), 960u * c.channels) << c.soxArgs;
        for (size_t i = 0; i < ints.size(); ++i) {
            const int32_t v = int32_t(ints[i]);
            float expected = 0.0f;
            switch (c.bits) {
            case 8: expected = float((v >> 24) + 128) / 127.0f - 1.0f; break;
            case 16: expected = float(v >> 16) * kInverse16; break;
            default: expected = float(double(v) * (1.0 / kScale32)); break;
            }
            ASSERT_EQ(got[i % c.channels][i / c.channels], expected) << c.soxArgs << " sample " << i;
        }
    }
}

// The encoder's blocks: `frames` frames of a ramp from -1.2 to 1.2 (so both ends clamp), one
// channel per entry.
void fillRamp(OVN::AB::AudioBlock& block)
{
    const uint32_t channels = block.channelCount();
    const uint32_t frames = block.frameCount();
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t f = 0; f < frames; ++f)
            block.channel(c)[f] = (c % 2 == 0 ? 1.0f : -1.0f) * (-1.2f + 2.4f * float(f) / float(frames - 1));
}

bool writeFile(const fs::path& path, uint32_t bits, uint32_t kind, uint32_t fileChannels, const OVN::AB::AudioBlock& block,
               uint32_t pieces = 1)
{
    ensureWaveCodecs();
    auto encoder = openFileEncoder(path);
    if (!encoder)
        return false;
    AudioFormat format;
    format.sampleKind = kind;
    format.bitsPerSample = bits;
    format.channels = fileChannels;
    format.sampleRate = 32000;
    encoder->setFormat(format);
    if (!encoder->start())
        return false;
    // The block in `pieces` parts, through views of its channels.
    const uint32_t per = block.frameCount() / pieces;
    for (uint32_t p = 0; p < pieces; ++p) {
        const uint32_t count = p + 1 == pieces ? block.frameCount() - p * per : per;
        std::vector<float*> pointers;
        for (uint32_t c = 0; c < block.channelCount(); ++c)
            pointers.push_back(block.channel(c) + p * per);
        OVN::AB::AudioBlock view;
        view.allocate(block.channelCount(), 0);
        view.bindHost(pointers.data(), count, true);
        if (encoder->write(view) != count)
            return false;
    }
    encoder->detach();
    return true;
}

std::string soxInfo(const fs::path& path)
{
    std::string info;
    for (const char* option : {"-r", "-c", "-b", "-s", "-e"})
        info += run(std::string("soxi ") + option + " " + quoted(path) + " 2>/dev/null | tr '\\n' ' '");
    return info;
}

// Writes every coding, checks the header with soxi and every sample with libsndfile, and reads
// the file back through the decoder.
TEST(WaveEncoder, WritesEveryCodingAsToolsReadIt)
{
    struct Case {
        uint32_t bits;
        uint32_t kind;
        const char* encoding;
    };
    const Case cases[] = {
        {8, 1, "Unsigned Integer PCM"},
        {16, 1, "Signed Integer PCM"},
        {24, 1, "Signed Integer PCM"},
        {32, 1, "Signed Integer PCM"},
        {32, 3, "Floating Point PCM"},
    };
    const uint32_t frames = 301;
    OVN::AB::AudioBlock block(2, frames);
    fillRamp(block);
    for (const Case& c : cases) {
        const fs::path path = tempPath("enc-" + std::to_string(c.bits) + "-" + std::to_string(c.kind) + ".wav");
        ASSERT_TRUE(writeFile(path, c.bits, c.kind, 2, block, 3)) << c.bits;
        EXPECT_EQ(soxInfo(path), "32000 2 " + std::to_string(c.bits) + " " + std::to_string(frames) + " " + c.encoding + " ")
            << c.bits;
        const Bytes bytes = readFile(path);
        EXPECT_EQ(bytes.size(), 44u + frames * 2 * (c.bits / 8));
        EXPECT_EQ(readU32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(readU32(bytes, 40), frames * 2 * (c.bits / 8));

        if (c.kind == 3) {
            const std::vector<float> stored = libsndfileFloats(path);
            ASSERT_EQ(stored.size(), frames * 2);
            for (size_t i = 0; i < stored.size(); ++i)
                ASSERT_EQ(stored[i], std::clamp(block.channel(i % 2)[i / 2], -1.0f, 1.0f)) << i;
        } else {
            const std::vector<int64_t> stored = libsndfileInts(path);
            ASSERT_EQ(stored.size(), frames * 2);
            for (size_t i = 0; i < stored.size(); ++i) {
                const double x = std::clamp(double(block.channel(i % 2)[i / 2]), -1.0, 1.0);
                int64_t expected = 0;
                switch (c.bits) {
                case 8: expected = (int64_t(std::nearbyint((float(x) + 1.0f) * 127.0f)) - 128) * (1 << 24); break;
                case 16: expected = int64_t(std::nearbyint(float(x) * 32767.0f)) * 65536; break;
                case 24: expected = (int64_t(std::nearbyint(x * kScale32)) >> 8) * 256; break;
                default: expected = int64_t(std::nearbyint(x * kScale32)); break;
                }
                ASSERT_EQ(stored[i], expected) << c.bits << " sample " << i;
            }
        }

        // Round trip through the decoder: the clamped signal within one step of the width.
        auto decoder = openFileDecoder(path);
        ASSERT_NE(decoder, nullptr);
        ASSERT_TRUE(decoder->open());
        EXPECT_EQ(decoder->format().frameCount, frames);
        const auto back = decodeAll(*decoder, 2);
        decoder->detach();
        const double step = c.kind == 3 ? 0.0 : 1.0 / double((1u << (c.bits - 1)) - 1);
        for (uint32_t ch = 0; ch < 2; ++ch) {
            ASSERT_EQ(back[ch].size(), frames);
            for (uint32_t f = 0; f < frames; ++f)
                ASSERT_NEAR(back[ch][f], std::clamp(block.channel(ch)[f], -1.0f, 1.0f), step) << c.bits;
        }
    }
}

TEST(WaveEncoder, OddDataGetAPadByteAndPythonsWaveReadsTheFile)
{
    const fs::path path = tempPath("three.wav");
    OVN::AB::AudioBlock block(1, 3);
    block.channel(0)[0] = 0.0f;
    block.channel(0)[1] = 1.0f;
    block.channel(0)[2] = -1.0f;
    ASSERT_TRUE(writeFile(path, 8, 1, 1, block));
    const Bytes bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(readU32(bytes, 4), 40u);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(readU32(bytes, 40), 3u);
    EXPECT_EQ(bytes[44], 127); // 0.0 in unsigned 8-bit
    EXPECT_EQ(bytes[45], 254);
    EXPECT_EQ(bytes[46], 0);
    EXPECT_EQ(bytes[47], 0); // pad

    const std::string script = "import wave,sys; w=wave.open(sys.argv[1]); "
                               "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(), list(w.readframes(9)))";
    EXPECT_EQ(run(python() + " -c \"" + script + "\" " + quoted(path)), "1 1 32000 3 [127, 254, 0]\n");
}

TEST(WaveEncoder, ClampsAndFillsMissingChannels)
{
    OVN::AB::AudioBlock block(1, 2);
    block.channel(0)[0] = 1.5f;
    block.channel(0)[1] = -1.5f;
    struct Case {
        uint32_t bits;
        uint32_t kind;
        Bytes expected; // two stereo frames, the right channel missing from the block
    };
    auto f32 = [](float v) {
        Bytes b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    Bytes floats;
    for (float v : {1.0f, 0.0f, -1.0f, 0.0f}) {
        const Bytes b = f32(v);
        floats.insert(floats.end(), b.begin(), b.end());
    }
    const Case cases[] = {
        {16, 1, Bytes{0xFF, 0x7F, 0, 0, 0x01, 0x80, 0, 0}}, // 32767, 0, -32767, 0
        {8, 1, Bytes{254, 127, 0, 127}},
        {32, 3, floats},
    };
    for (const Case& c : cases) {
        const fs::path path = tempPath("clamp.wav");
        ASSERT_TRUE(writeFile(path, c.bits, c.kind, 2, block));
        const Bytes bytes = readFile(path);
        ASSERT_EQ(bytes.size(), 44u + c.expected.size());
        EXPECT_EQ(Bytes(bytes.begin() + 44, bytes.end()), c.expected) << c.bits;
    }
}

TEST(WaveEncoder, RefusesCodingsWithoutConverter)
{
    struct Case {
        uint32_t bits;
        uint32_t kind;
        uint32_t channels = 2;
    };
    for (const Case& c : {Case{32, 2}, Case{12, 1}, Case{20, 1}, Case{64, 3}, Case{16, 1, 0}, Case{32, 3, 16384}}) {
        OVN::GP::MemoryStorage storage;
        storage.openOwned(OVN::GP::kModeReadWrite, 64, 64);
        WaveEncoderStream encoder;
        ASSERT_TRUE(encoder.attach(&storage, true, false));
        AudioFormat format;
        format.bitsPerSample = c.bits;
        format.sampleKind = c.kind;
        format.channels = c.channels;
        encoder.setFormat(format);
        EXPECT_FALSE(encoder.start()) << c.bits << " " << c.kind << " " << c.channels;
        encoder.detach();
    }
}

// The encoder writes behind whatever the storage already holds, seeks within its data, and a
// second start begins the data again.
TEST(WaveEncoder, FileStartSeekAndRestart)
{
    OVN::GP::MemoryStorage storage;
    storage.openOwned(OVN::GP::kModeReadWrite, 256, 256);
    storage.write("abcd", 4);
    WaveEncoderStream encoder;
    ASSERT_TRUE(encoder.attach(&storage, true, false));
    AudioFormat format;
    format.channels = 1;
    encoder.setFormat(format);
    ASSERT_TRUE(encoder.start());
    OVN::AB::AudioBlock block(1, 4);
    for (uint32_t f = 0; f < 4; ++f)
        block.channel(0)[f] = float(f + 1) / 32767.0f;
    encoder.write(block);
    ASSERT_TRUE(encoder.start()); // begin again: nothing written so far counts
    EXPECT_EQ(encoder.write(block), 4u);
    ASSERT_TRUE(encoder.seek(1));
    block.setFrameCount(1);
    block.channel(0)[0] = 9.0f / 32767.0f;
    encoder.write(block);
    EXPECT_EQ(encoder.format().frameCount, 4u);
    encoder.detach();

    const uint8_t* d = storage.data();
    EXPECT_EQ(std::memcmp(d, "abcdRIFF", 8), 0);
    EXPECT_EQ(readU32(Bytes(d, d + 60), 4 + 4), 36u + 8u);
    EXPECT_EQ(std::memcmp(d + 4 + 12, "fmt ", 4), 0);
    EXPECT_EQ(std::memcmp(d + 4 + 36, "data", 4), 0);
    EXPECT_EQ(readU32(Bytes(d, d + 60), 4 + 40), 8u);
    const int16_t expected[] = {1, 9, 3, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(int16_t(d[48 + 2 * i] | (d[49 + 2 * i] << 8)), expected[i]);
}

// A list read from a file and written into another stream gives the same bytes, foreign chunks
// and their pad bytes included.
TEST(WaveChunkList, RewritesAReadFileByteForByte)
{
    Bytes chunks;
    putChunk(chunks, "fmt ", formatBody(1, 1, 8000, 8));
    putChunk(chunks, "LIST", Bytes{'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 0});
    putChunk(chunks, "data", Bytes(2500, 7));
    putChunk(chunks, "cue ", Bytes{1, 2, 3});
    const Bytes file = riffWave(chunks);

    Bytes copy = file;
    OVN::GP::MemoryStorage source;
    source.openBuffer(OVN::GP::kModeRead, copy.data(), copy.size());
    OVN::GP::Stream in(&source);
    ChunkList list;
    ASSERT_TRUE(list.read(in, false));
    ASSERT_EQ(list.size(), 4u);

    OVN::GP::MemoryStream out;
    out.memory().openOwned(OVN::GP::kModeReadWrite, 0, 1024);
    list.write(out);
    ASSERT_EQ(out.memory().position(), file.size());
    EXPECT_EQ(Bytes(out.memory().data(), out.memory().data() + file.size()), file);
    EXPECT_EQ(list.riffSize, file.size() - 8);
}

} // namespace
