#include "media/stream/AudioDecoderStream.h"
#include "media/stream/AudioEncoderStream.h"
#include "media/stream/StreamFactory.h"
#include "platform/MemoryStorage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace OVN::MEDIA;

// Decoders that say which factory made them, and whether attach accepts the storage.
template <int Tag, bool Accepts = true>
class TaggedDecoder : public AudioDecoderStream {
public:
    ~TaggedDecoder() override { detach(); }
    bool attach(OVN::GP::IStorage* storage, bool seekable, bool owns) override
    {
        return Accepts && AudioStream::attach(storage, seekable, owns);
    }
    bool open() override { return true; }
    uint32_t read(OVN::AB::AudioBlock&) override { return 0; }
    static AudioDecoderStream* create() { return new TaggedDecoder(); }
};

class TaggedEncoder : public AudioEncoderStream {
public:
    ~TaggedEncoder() override { detach(); }
    uint32_t write(const OVN::AB::ConstAudioBlock&) override { return 0; }
    static AudioEncoderStream* create() { return new TaggedEncoder(); }
};

constexpr DecoderFactory kFirst = &TaggedDecoder<1>::create;
constexpr DecoderFactory kSecond = &TaggedDecoder<2>::create;
constexpr DecoderFactory kRefusing = &TaggedDecoder<3, false>::create;

int tagOf(const StreamFactoryEntry* entry)
{
    if (entry == nullptr || entry->decoder == nullptr)
        return 0;
    std::unique_ptr<AudioDecoderStream> stream(entry->decoder());
    if (dynamic_cast<TaggedDecoder<1>*>(stream.get()))
        return 1;
    if (dynamic_cast<TaggedDecoder<2>*>(stream.get()))
        return 2;
    return 3;
}

const StreamFactoryEntry* findDecoder(bool extensionList, const std::string& key)
{
    return findStreamFactory(extensionList ? extensionFactories() : formatNameFactories(), key, true, nullptr,
                             nullptr, false);
}

// Each test registers its own keys and removes them again: the registry lives for the process.
class StreamFactoryTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const char* key : {"tst", "tsx", "audio/x-test", "tse"}) {
            findStreamFactory(extensionFactories(), key, true, nullptr, nullptr, true);
            findStreamFactory(extensionFactories(), key, false, nullptr, nullptr, true);
            findStreamFactory(formatNameFactories(), key, true, nullptr, nullptr, true);
        }
    }
};

TEST_F(StreamFactoryTest, KeysAreLowerCasedOnRegistrationAndSearch)
{
    registerStreamFactory("Test", "TsT", true, kFirst, 128);
    ASSERT_EQ(extensionFactories().back().key, "tst");
    EXPECT_EQ(tagOf(findDecoder(true, "TST")), 1);
    EXPECT_EQ(tagOf(findDecoder(true, "tst")), 1);

    const auto path = std::filesystem::path(testing::TempDir()) / "upper.TST";
    std::ofstream(path) << "x";
    auto stream = openFileDecoder(path);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->isAttached());
    EXPECT_TRUE(stream->isSeekable());
    EXPECT_TRUE(stream->ownsStorage());
    stream->detach();
}

TEST_F(StreamFactoryTest, HigherPriorityWinsAndTiesGoToTheFirst)
{
    registerStreamFactory("A", "tst", true, kFirst, 128);
    registerStreamFactory("B", "tst", true, kSecond, 200);
    EXPECT_EQ(tagOf(findDecoder(true, "tst")), 2);

    registerStreamFactory("A", "tsx", true, kFirst, 128);
    registerStreamFactory("B", "tsx", true, kSecond, 128);
    EXPECT_EQ(tagOf(findDecoder(true, "tsx")), 1);
}

TEST_F(StreamFactoryTest, UnregisterRemovesOnlyTheGivenFactory)
{
    registerStreamFactory("A", "tst", true, kFirst, 128);
    registerStreamFactory("B", "tst", true, kSecond, 100);
    registerStreamFactory("A again", "tst", true, kFirst, 300);
    registerEncoderFactory("E", "tst", true, &TaggedEncoder::create, 128);

    unregisterStreamFactory("TST", true, kFirst);
    EXPECT_EQ(tagOf(findDecoder(true, "tst")), 2);
    EXPECT_NE(findStreamFactory(extensionFactories(), "tst", false, nullptr, nullptr, false), nullptr)
        << "the encoder entry of the key stays";

    unregisterStreamFactory("tst", true, nullptr);
    EXPECT_EQ(findDecoder(true, "tst"), nullptr);
    EXPECT_NE(findStreamFactory(extensionFactories(), "tst", false, nullptr, nullptr, false), nullptr);
}

TEST_F(StreamFactoryTest, ExtensionAndFormatNameListsAreSeparate)
{
    registerStreamFactory("F", "audio/x-test", false, kFirst, 128);
    registerStreamFactory("E", "tst", true, kSecond, 128);
    EXPECT_EQ(tagOf(findDecoder(false, "audio/x-test")), 1);
    EXPECT_EQ(findDecoder(true, "audio/x-test"), nullptr);
    EXPECT_EQ(findDecoder(false, "tst"), nullptr);
    // Decoder and encoder entries of one key are told apart.
    EXPECT_EQ(findStreamFactory(extensionFactories(), "tst", false, nullptr, nullptr, false), nullptr);

    OVN::GP::MemoryStorage storage;
    storage.openOwned(OVN::GP::kModeReadWrite, 16, 16);
    auto stream = openStreamByFormat("AUDIO/X-TEST", &storage, true, false);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->storage(), &storage);
    EXPECT_FALSE(stream->ownsStorage());
    stream->detach();
    EXPECT_TRUE(storage.isOpen());
    EXPECT_EQ(openStreamByFormat("tst", &storage, true, false), nullptr);
}

TEST_F(StreamFactoryTest, RefusedAttachLeavesTheStorageAlone)
{
    registerStreamFactory("R", "audio/x-test", false, kRefusing, 128);
    auto* storage = new OVN::GP::MemoryStorage();
    storage->openOwned(OVN::GP::kModeReadWrite, 16, 16);
    EXPECT_EQ(openStreamByFormat("audio/x-test", storage, true, true), nullptr);
    EXPECT_TRUE(storage->isOpen()); // still the caller's, still open
    delete storage;

    registerStreamFactory("R", "tse", true, kRefusing, 128);
    const auto path = std::filesystem::path(testing::TempDir()) / "refused.tse";
    std::ofstream(path) << "x";
    EXPECT_EQ(openFileDecoder(path), nullptr);
}

TEST_F(StreamFactoryTest, MissingFileOrUnknownExtensionYieldsNull)
{
    registerStreamFactory("A", "tst", true, kFirst, 128);
    const auto dir = std::filesystem::path(testing::TempDir());
    EXPECT_EQ(openFileDecoder(dir / "does-not-exist.tst"), nullptr);
    EXPECT_EQ(openFileDecoder(dir / "no-extension"), nullptr);
    EXPECT_EQ(openFileDecoder(dir / "unknown.qqq"), nullptr);
    // An encoder for an extension without encoder entry creates no file.
    EXPECT_EQ(openFileEncoder(dir / "fresh.tst"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "fresh.tst"));
}

TEST(StreamFileExtension, TakesTheLastExtensionWithoutItsDot)
{
    struct Case {
        const char* path;
        bool found;
        const char* extension;
    };
    const Case cases[] = {
        {"/a/b/click.wav", true, "wav"},
        {"/a/b.d/file.tar.WAV", true, "WAV"},
        {"/a/b.d/file", false, ""},
        {"/a/.hidden", false, ""},
        {"/a/klang\xC3\xA4.aiff", true, "aiff"},
        {"/a/x.\xC3\xA4", true, "\xC3\xA4"},
    };
    for (const Case& c : cases) {
        std::string extension;
        EXPECT_EQ(getFileExtension(c.path, extension), c.found) << c.path;
        if (c.found) {
            EXPECT_EQ(extension, c.extension) << c.path;
        }
    }
}

TEST(StreamMetadata, SetStringReplacesTheEntryOfTheSameKeyIgnoringCase)
{
    class Plain : public AudioStream {} stream;
    stream.setString("Title", "one");
    stream.setString("TITLE", "two");
    stream.setString("artist", "three");
    EXPECT_EQ(stream.entryCount(), 2u);
    std::string text;
    ASSERT_TRUE(stream.getString("title", text));
    EXPECT_EQ(text, "two");
    EXPECT_TRUE(stream.changed());
    stream.clear();
    EXPECT_EQ(stream.entryCount(), 0u);
    EXPECT_FALSE(stream.getString("artist", text));
}

TEST(StreamFormat, DefaultsOfANewStream)
{
    class Plain : public AudioStream {} stream;
    const AudioFormat& f = stream.format();
    EXPECT_FALSE(f.valid);
    EXPECT_EQ(f.sampleKind, 1u);
    EXPECT_EQ(f.sampleRate, 44100u);
    EXPECT_EQ(f.frameCount, 0u);
    EXPECT_EQ(f.channels, 2u);
    EXPECT_EQ(f.bitsPerSample, 16u);
    EXPECT_EQ(f.bitRate, 705600u);
    EXPECT_FALSE(f.variableBitRate);
    EXPECT_EQ(f.framesPerPacket, 1024u);
    EXPECT_EQ(f.packetCount, 0u);
    EXPECT_FALSE(f.seekable);
    EXPECT_FALSE(stream.isAttached());
}

} // namespace
