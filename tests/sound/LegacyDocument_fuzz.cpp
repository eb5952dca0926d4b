// Damaged legacy sound documents and sound-information texts: cut short, bits flipped, bytes
// overwritten. Every read must end with a status or a refusal, never a crash, a hang or an
// allocation the input did not pay for. A fixed number of rounds.

#include "sound/info/PresetFormatTLVD.h"
#include "sound/info/SoundFileIO.h"

#include "platform/MemoryStream.h"
#include "platform/compression/CompressedMemoryStream.h"
#include "platform/xml/Document.h"
#include "support/SoundInfoTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace SND = OVN::SND;
using OVN::PM::PRS::PresetFormatTLVD;
using OVN::PM::PRS::VTSoundInfo;

namespace {

constexpr int kDocumentRounds = 3000;
constexpr int kTextRounds = 2000;

void fill(PresetFormatTLVD& document)
{
    document.soundInfo().setName("Fuzz");
    document.soundInfo().setComment("comment with <markup> & more");
    document.soundInfo().setBank("Bank");
    document.soundInfo().setAttribute("RP://A\tB", "RP://U");
    OVN::XML::Document rack;
    ASSERT_TRUE(rack.create("rack"));
    OVN::XML::Node root;
    ASSERT_TRUE(rack.getRoot(root));
    root.appendChild("unit", "x");
    ASSERT_TRUE(document.presetDocument().assign(rack));
    document.presetDocument().ordering()["RP://A"] = 4;
    document.guiState() = {1, 2, 3, 4, 5, 6, 7, 8};
}

// A document as the system writes it (zlib chunks), or with stored chunks, whose damage
// reaches the chunk walk and the XML readers instead of stopping at the zlib check.
std::vector<uint8_t> writeDocument(bool compressed)
{
    PresetFormatTLVD document;
    fill(document);
    OVN::GP::MemoryStream out;
    out.memory().openGrowing(OVN::GP::kModeReadWrite, 1024, 1.0f);
    if (compressed) {
        EXPECT_EQ(document.writeStream(out), 0);
    } else {
        OVN::GP::CompressedMemoryStream stream;
        EXPECT_TRUE(stream.open(out, SND::kSoundShellName, SND::kCurrentDocumentVersion));
        stream.compressedStorage().setCompression(OVN::GP::kCompressionNone);
        SND::SoundFileContext context(SND::kCurrentDocumentVersion, &stream.compressedStorage(), &stream,
                                      out.storage());
        EXPECT_EQ(context.writeSound(document), 0);
        stream.close();
    }
    const uint8_t* data = out.memory().data();
    return std::vector<uint8_t>(data, data + out.memory().position());
}

int readDocument(std::vector<uint8_t> bytes)
{
    OVN::GP::MemoryStream input;
    input.memory().openBuffer(OVN::GP::kModeRead, bytes.data(), bytes.size());
    PresetFormatTLVD document;
    const int status = SND::readSoundStream(document, input);
    if (status == 0) {
        // Whatever was read can be written again.
        OVN::GP::MemoryStream out;
        out.memory().openGrowing(OVN::GP::kModeReadWrite, 1024, 1.0f);
        document.writeStream(out);
    }
    return status;
}

std::vector<uint8_t> mutate(const std::vector<uint8_t>& original, std::mt19937& random)
{
    std::vector<uint8_t> bytes = original;
    switch (random() % 4) {
    case 0: // cut short
        bytes.resize(random() % bytes.size());
        break;
    case 1: // flip a few bits
        for (int i = 1 + random() % 4; i > 0; --i)
            bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        break;
    case 2: // overwrite a 32-bit word with a boundary value
    {
        static const uint32_t values[] = {0, 1, 2, 3, 0x7fffffff, 0x80000000, 0xffffffff, 0x10000, 326};
        const uint32_t value = values[random() % (sizeof values / sizeof values[0])];
        const size_t at = random() % (bytes.size() - 3);
        std::memcpy(bytes.data() + at, &value, 4);
        break;
    }
    default: // drop a run of bytes from the middle
    {
        const size_t at = random() % bytes.size();
        const size_t count = std::min<size_t>(1 + random() % 32, bytes.size() - at);
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
        break;
    }
    }
    return bytes;
}

} // namespace

// Where each chunk of a document written here ends: the document header, then 24-byte chunk
// headers whose stored size (little-endian, at offset 16) gives the payload's length.
std::vector<size_t> chunkEnds(const std::vector<uint8_t>& document)
{
    std::vector<size_t> ends;
    size_t at = 60;
    while (at + 24 <= document.size()) {
        uint32_t stored = 0;
        std::memcpy(&stored, document.data() + at + 16, 4);
        at += 24 + stored;
        ends.push_back(at);
    }
    return ends;
}

TEST(LegacyDocumentFuzz, EveryCutOfADocumentEndsWithAStatus)
{
    for (bool compressed : {true, false}) {
        const std::vector<uint8_t> document = writeDocument(compressed);
        ASSERT_EQ(readDocument(document), 0);
        const std::vector<size_t> ends = chunkEnds(document);
        ASSERT_EQ(ends.size(), 5u); // ssnd, info, prst, guis, SSND
        ASSERT_EQ(ends.back(), document.size());
        for (size_t length = 0; length < document.size(); ++length) {
            const int status = readDocument(std::vector<uint8_t>(document.begin(), document.begin() + length));
            // A document that ends after a whole chunk from "info" on is complete; every other
            // cut is refused.
            const bool complete = std::find(ends.begin() + 1, ends.end(), length) != ends.end();
            EXPECT_EQ(status == 0, complete) << "cut at " << length << (compressed ? " (zlib)" : " (stored)")
                                             << ": status " << status;
        }
    }
}

TEST(LegacyDocumentFuzz, MutatedDocumentsNeverCrash)
{
    std::mt19937 random(20240611);
    const std::vector<uint8_t> documents[] = {writeDocument(true), writeDocument(false)};
    int statuses[6] = {};
    for (int round = 0; round < kDocumentRounds; ++round) {
        const int status = readDocument(mutate(documents[round % 2], random));
        ASSERT_GE(status, 0);
        ASSERT_LE(status, 5);
        ++statuses[status];
    }
    // The loop reached past the container checks into the chunk walk.
    EXPECT_GT(statuses[4], 0);
}

TEST(LegacyDocumentFuzz, MutatedSoundInformationNeverCrashes)
{
    std::mt19937 random(7);
    const std::string dir = std::string(VT_TEST_DATA_DIR) + "/soundinfo/";
    const std::string texts[] = {vt_test::readWholeFile(dir + "soundinfo-v400.xml"),
                                 vt_test::readWholeFile(dir + "oldest-layout.xml")};
    ASSERT_FALSE(texts[0].empty());
    ASSERT_FALSE(texts[1].empty());
    for (int round = 0; round < kTextRounds; ++round) {
        const std::string& text = texts[round % 2];
        std::vector<uint8_t> bytes = mutate(std::vector<uint8_t>(text.begin(), text.end()), random);
        OVN::GP::MemoryStream stream;
        stream.memory().openBuffer(OVN::GP::kModeRead, bytes.data(), bytes.size());
        VTSoundInfo info;
        info.readInfoChunk(stream, static_cast<uint32_t>(bytes.size()));
    }
}
