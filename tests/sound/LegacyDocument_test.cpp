#include "sound/info/Chunk.h"
#include "sound/info/PresetFormatTLVD.h"
#include "sound/info/SoundFileIO.h"

#include "platform/MemoryStream.h"
#include "platform/TextConversion.h"
#include "platform/xml/Document.h"
#include "support/SoundInfoTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using OVN::PM::PRS::PresetDocument;
using OVN::PM::PRS::PresetFormatTLVD;
using OVN::PM::PRS::TextSet;
using OVN::PM::PRS::VTSoundInfo;
namespace SND = OVN::SND;
namespace fs = std::filesystem;

namespace {

const std::string kTool = std::string(VT_PYTHON) + " " + VT_SOURCE_DIR + "/tests/tools/legacy_sound_document.py";

std::u16string wide(const std::string& path)
{
    return OVN::GP::utf8ToWide(path);
}

class LegacyDocument : public testing::Test {
protected:
    void SetUp() override
    {
        dir = vt_test::makeSoundInfoTempDir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(dir, error);
    }

    // A document made by the Python writer for one of its cases.
    std::string make(const std::string& name)
    {
        const std::string path = dir + "/" + name + ".tlvd";
        EXPECT_EQ(std::system((kTool + " make " + name + " " + vt_test::quoted(path)).c_str()), 0) << name;
        return path;
    }

    // The Python reader's lines for a document, or its complaint.
    std::string dump(const std::string& path, const std::string& infoOut = {})
    {
        int status = 0;
        std::string out = vt_test::runCommand(kTool + " dump " + vt_test::quoted(path) + " "
                                                  + (infoOut.empty() ? "" : vt_test::quoted(infoOut)) + " 2>&1",
                                              &status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }

    std::string sha256(const std::string& path)
    {
        return vt_test::runCommand("sha256sum " + vt_test::quoted(path)).substr(0, 64);
    }

    std::set<std::string> folderEntries()
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.insert(entry.path().filename().string());
        return names;
    }

    std::string dir;
};

// An object with sound information, a rack document with its ordering and a GUI state.
void fill(PresetFormatTLVD& document, const std::string& name, std::vector<uint8_t> gui)
{
    document.soundInfo().setName(name);
    document.soundInfo().setAuthor("Author");
    document.soundInfo().setAttribute("RP://Amps\tClean", "RP://Mine");
    document.soundInfo().setProductCode(0x7666726c); // not a content code
    OVN::XML::Document rack;
    ASSERT_TRUE(rack.create("rack"));
    OVN::XML::Node root;
    ASSERT_TRUE(rack.getRoot(root));
    root.appendChild("unit", "amp");
    ASSERT_TRUE(document.presetDocument().assign(rack));
    document.presetDocument().ordering()["RP://Amps"] = -1;
    document.presetDocument().ordering()["RP://Amps\tClean"] = 3;
    document.guiState() = std::move(gui);
}

std::string rootName(const PresetDocument& preset)
{
    OVN::XML::Node root;
    return preset.document().getRoot(root) ? root.name() : std::string();
}

} // namespace

// ---- documents written here, read by the Python reader ----

TEST_F(LegacyDocument, PythonReaderReadsWrittenDocuments)
{
    PresetFormatTLVD document;
    fill(document, "Written", {0xde, 0xad});
    const std::string path = dir + "/written.tlvd";
    ASSERT_EQ(document.writeFile(wide(path)), 0);

    const std::string info = dir + "/info.xml";
    const std::string lines = dump(path, info);
    std::istringstream in(lines);
    std::vector<std::string> chunkIds;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("chunk ", 0) == 0) {
            chunkIds.push_back(line.substr(6, 4));
            EXPECT_EQ(line.substr(11, 4), "zlib") << line;
        }
    }
    EXPECT_EQ(chunkIds, (std::vector<std::string>{"ssnd", "info", "prst", "guis", "SSND"})) << lines;
    EXPECT_NE(lines.find("document 325 #OV#SoundShell#Sound#\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("header 2 2d4f562d 4f762454 0\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("closing 2 2d4f562d 4f762454 0\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("guis dead\n"), std::string::npos) << lines;
    EXPECT_EQ(std::system(("xmllint --noout " + vt_test::quoted(info)).c_str()), 0);
    const std::string infoText = vt_test::readWholeFile(info);
    EXPECT_EQ(infoText.find("<?xml"), 0u);
    EXPECT_NE(infoText.find("<soundinfo version=\"400\">"), std::string::npos);

    // Writing completed the record with the legacy product and the effect category.
    EXPECT_EQ(document.soundInfo().components(), (TextSet{"Vellatone 4"}));
    EXPECT_EQ(document.soundInfo().attributes(), (TextSet{"Effect", "RP://Amps\tClean"}));
}

TEST_F(LegacyDocument, EmptyGuiStateWritesAnEmptyChunkAndTheClosingHeader)
{
    PresetFormatTLVD document;
    fill(document, "No GUI", {});
    const std::string path = dir + "/empty-gui.tlvd";
    ASSERT_EQ(document.writeFile(wide(path), 7), 0);
    const std::string lines = dump(path);
    EXPECT_NE(lines.find("document 7 "), std::string::npos) << lines;
    EXPECT_NE(lines.find("chunk guis zlib 0 0\nguis \nchunk SSND"), std::string::npos) << lines;

    PresetFormatTLVD read;
    read.guiState() = {1, 2};
    ASSERT_EQ(SND::readSoundFile(read, wide(path)), 0);
    EXPECT_TRUE(read.guiState().empty());
}

// ---- documents written by the Python writer, read here ----

TEST_F(LegacyDocument, StatusesOfPythonDocuments)
{
    struct Case {
        const char* name;
        int status;
    };
    const Case cases[] = {
        {"standard", 0},          {"big-endian", 0},        {"header-v1", 0},
        {"no-ctpg", 0},           {"empty-guis", 0},        {"version-1", 0},
        {"no-closing", 0},        {"binary-rack", 0},       {"header-v3", 4},
        {"unknown-chunk", 4},     {"cut-inside-chunk", 4},  {"first-not-ssnd", 4},
        {"damaged-zlib", 4},      {"stored-too-large", 4},  {"ratio-too-large", 4},
        {"version-326", 2},       {"other-name", 3},        {"other-magic", 3},
        {"second-not-info", 3},
    };
    for (const Case& c : cases) {
        PresetFormatTLVD document;
        EXPECT_EQ(SND::readSoundFile(document, wide(make(c.name))), c.status) << c.name;
        // The same document handed in through a stream.
        const std::string bytes = vt_test::readWholeFile(dir + "/" + c.name + ".tlvd");
        std::string copy = bytes;
        OVN::GP::MemoryStream stream;
        stream.memory().openBuffer(OVN::GP::kModeRead, copy.data(), copy.size());
        PresetFormatTLVD fromStream;
        EXPECT_EQ(SND::readSoundStream(fromStream, stream), c.status) << c.name << " (stream)";
    }
    PresetFormatTLVD document;
    EXPECT_EQ(SND::readSoundFile(document, wide(dir + "/missing.tlvd")), 1);
    vt_test::writeWholeFile(dir + "/empty.tlvd", "");
    EXPECT_EQ(SND::readSoundFile(document, wide(dir + "/empty.tlvd")), 1);
}

TEST_F(LegacyDocument, ReadsEveryChunkOfAPythonDocument)
{
    for (const char* name : {"standard", "big-endian"}) {
        PresetFormatTLVD document;
        ASSERT_EQ(SND::readSoundFile(document, wide(make(name))), 0) << name;
        EXPECT_TRUE(document.hasInfo());
        EXPECT_TRUE(document.hasPreset());
        const SND::SoundHeader& header = document.readerHeader();
        EXPECT_EQ(header.version, 2u) << name;
        EXPECT_EQ(header.creator, SND::kCreatorTag) << name;
        EXPECT_EQ(header.kind, SND::kKindTag) << name;
        EXPECT_EQ(header.reserved, 0x12345678u) << name;
        EXPECT_EQ(document.soundInfo().name(), "Python Sound");
        EXPECT_EQ(document.soundInfo().userSet().at("RP://Amps"), "Mine");
        EXPECT_EQ(document.soundInfo().productCode(), 0x6170766Eu) << "derived from \"Vintage Amp Pack\"";
        EXPECT_EQ(rootName(document.presetDocument()), "rack");
        // The first of two entries for one tag path wins; all 32 bits come back.
        EXPECT_EQ(document.presetDocument().ordering(), (std::map<std::string, int32_t>{{"RP://Amps", -1}}));
        EXPECT_EQ(document.binaryPresetChunk(), (std::vector<uint8_t>{0xca, 0xfe, 0xba, 0xbe, 0xca, 0xfe, 0xba, 0xbe,
                                                                     0xca, 0xfe, 0xba, 0xbe}));
        EXPECT_EQ(document.guiState(), (std::vector<uint8_t>{1, 2, 3}));
    }

    PresetFormatTLVD oldHeader;
    ASSERT_EQ(SND::readSoundFile(oldHeader, wide(make("header-v1"))), 0);
    EXPECT_EQ(oldHeader.readerHeader().version, 1u);
    EXPECT_EQ(oldHeader.readerHeader().reserved, 0u);

    PresetFormatTLVD noCtpg;
    ASSERT_EQ(SND::readSoundFile(noCtpg, wide(make("no-ctpg"))), 0);
    EXPECT_FALSE(noCtpg.hasBinaryPresetChunk());
}

TEST_F(LegacyDocument, RewriteKeepsWhatItDoesNotInterpret)
{
    // A read document written back and read again: the binary preset chunk passes through,
    // sound information and preset survive.
    PresetFormatTLVD first;
    ASSERT_EQ(SND::readSoundFile(first, wide(make("standard"))), 0);
    const std::string path = dir + "/rewritten.tlvd";
    ASSERT_EQ(first.writeFile(wide(path)), 0);
    EXPECT_NE(dump(path).find("chunk ctpg zlib"), std::string::npos);
    PresetFormatTLVD second;
    ASSERT_EQ(SND::readSoundFile(second, wide(path)), 0);
    EXPECT_EQ(second.soundInfo(), first.soundInfo());
    EXPECT_EQ(second.soundInfo().productCode(), 0x6170766Eu);
    EXPECT_EQ(second.binaryPresetChunk(), first.binaryPresetChunk());
    EXPECT_EQ(second.guiState(), first.guiState());
    EXPECT_EQ(second.presetDocument().ordering(), first.presetDocument().ordering());
    EXPECT_EQ(rootName(second.presetDocument()), "rack");

    // An older binary rack record is not parsed and goes back byte for byte.
    PresetFormatTLVD binary;
    ASSERT_EQ(SND::readSoundFile(binary, wide(make("binary-rack"))), 0);
    EXPECT_TRUE(binary.hasPreset());
    EXPECT_TRUE(binary.presetDocument().holdsBinaryRack());
    EXPECT_EQ(rootName(binary.presetDocument()), "");
    const std::string binaryPath = dir + "/binary-rewritten.tlvd";
    ASSERT_EQ(binary.writeFile(wide(binaryPath)), 0);
    EXPECT_NE(dump(binaryPath).find("prst binary 565477697468564e00010203\n"), std::string::npos);
}

TEST_F(LegacyDocument, StateRoundTripThroughAMemoryStream)
{
    PresetFormatTLVD written;
    fill(written, "State", {9, 8, 7});
    OVN::GP::MemoryStream stream;
    stream.memory().openGrowing(OVN::GP::kModeReadWrite, 64, 1.0f);
    ASSERT_EQ(written.writeStream(stream), 0);
    const uint64_t size = stream.memory().position();

    std::vector<uint8_t> bytes(stream.memory().data(), stream.memory().data() + size);
    OVN::GP::MemoryStream input;
    input.memory().openBuffer(OVN::GP::kModeRead, bytes.data(), bytes.size());
    PresetFormatTLVD read;
    ASSERT_EQ(SND::readSoundStream(read, input), 0);
    EXPECT_EQ(read.soundInfo(), written.soundInfo());
    EXPECT_EQ(read.guiState(), written.guiState());
    EXPECT_EQ(read.presetDocument().ordering(), written.presetDocument().ordering());
    EXPECT_EQ(read.presetDocument().ordering().at("RP://Amps"), -1);

    EXPECT_EQ(written.writeStream(stream, 326), 5);
    EXPECT_EQ(SND::writeSoundStream(written, stream, 0), 5);
}

// ---- writing files ----

TEST_F(LegacyDocument, VersionsOfWrittenFiles)
{
    PresetFormatTLVD document;
    fill(document, "Versions", {1});
    const std::string path = dir + "/versions.tlvd";
    ASSERT_EQ(document.writeFile(wide(path), 0), 0);
    EXPECT_NE(dump(path).find("document 325 "), std::string::npos);
    ASSERT_EQ(document.writeFile(wide(path), 325), 0);
    ASSERT_EQ(document.writeFile(wide(path), 1), 0);
    EXPECT_NE(dump(path).find("document 1 "), std::string::npos);

    const std::string before = sha256(path);
    EXPECT_EQ(document.writeFile(wide(path), 326), 5);
    EXPECT_EQ(SND::writeSoundFile(document, wide(path), 0), 5);
    EXPECT_EQ(SND::writeSoundFile(document, wide(path), 326), 5);
    EXPECT_EQ(sha256(path), before);
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"versions.tlvd"}));
}

TEST_F(LegacyDocument, FailedWriteLeavesTheExistingFileAndNothingBesideIt)
{
    PresetFormatTLVD good;
    fill(good, "Good", {1, 2});
    const std::string path = dir + "/sound.tlvd";
    const std::string backup = dir + "/sound.bak";
    ASSERT_EQ(good.writeFile(wide(path)), 0);
    vt_test::writeWholeFile(backup, "the user's own file");
    const std::string before = sha256(path);
    const std::string backupBefore = sha256(backup);

    // No rack document and no kept preset bytes: the "prst" chunk cannot be written.
    PresetFormatTLVD failing;
    failing.soundInfo().setName("Failing");
    EXPECT_EQ(failing.writeFile(wide(path)), 5);
    EXPECT_EQ(sha256(path), before);
    EXPECT_EQ(sha256(backup), backupBefore);
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"sound.tlvd", "sound.bak"}));

    // A new file that fails is not there afterwards.
    EXPECT_EQ(failing.writeFile(wide(dir + "/new.tlvd")), 5);
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"sound.tlvd", "sound.bak"}));

    // A successful rewrite replaces the file and leaves nothing else behind.
    fill(good, "Better", {3});
    ASSERT_EQ(good.writeFile(wide(path)), 0);
    EXPECT_NE(sha256(path), before);
    EXPECT_EQ(sha256(backup), backupBefore);
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"sound.tlvd", "sound.bak"}));
    PresetFormatTLVD read;
    ASSERT_EQ(SND::readSoundFile(read, wide(path)), 0);
    EXPECT_EQ(read.soundInfo().name(), "Better");
}

TEST_F(LegacyDocument, PathsThatCannotBeWritten)
{
    PresetFormatTLVD document;
    fill(document, "Nowhere", {1});
    // The folder does not exist.
    EXPECT_EQ(document.writeFile(wide(dir + "/missing/sound.tlvd")), 1);
    // A folder stands at the path: it cannot be replaced and stays as it was.
    const std::string folder = dir + "/sound.tlvd";
    fs::create_directory(folder);
    vt_test::writeWholeFile(folder + "/inside", "x");
    EXPECT_EQ(document.writeFile(wide(folder)), 1);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(vt_test::readWholeFile(folder + "/inside"), "x");
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"sound.tlvd"}));
}

// ---- the preset document and chunks ----

TEST(PresetDocumentOrdering, ReadsFirstEntriesAndWritesTheCollection)
{
    PresetDocument preset;
    const std::string text =
        "<rack><preset-ordering-collection>"
        "<preset-ordering tag-path=\"RP://A\" order-number=\"5\"/>"
        "<preset-ordering order-number=\"9\"/>"
        "<preset-ordering tag-path=\"\" order-number=\"9\"/>"
        "<preset-ordering tag-path=\"RP://A\" order-number=\"6\"/>"
        "<preset-ordering tag-path=\"RP://B\"/>"
        "<preset-ordering tag-path=\"RP://C\" order-number=\"x\"/>"
        "</preset-ordering-collection></rack>";
    std::string framed(12, '\0');
    const uint32_t header[3] = {0x584D4C20, 1, static_cast<uint32_t>(text.size())};
    std::memcpy(framed.data(), header, 12);
    framed += text;
    OVN::GP::MemoryStream stream;
    stream.memory().openBuffer(OVN::GP::kModeRead, framed.data(), framed.size());
    preset.ordering()["RP://B"] = 77; // entries already present stay
    ASSERT_TRUE(preset.readChunk(stream, static_cast<uint32_t>(framed.size())));
    EXPECT_FALSE(preset.keepsBytes());
    EXPECT_EQ(preset.ordering(), (std::map<std::string, int32_t>{{"RP://A", 5}, {"RP://B", 77}, {"RP://C", 0}}));

    // Written back: one collection in map order, the old one gone.
    preset.ordering().clear();
    preset.writePresetOrdering();
    OVN::XML::Node root;
    ASSERT_TRUE(preset.document().getRoot(root));
    OVN::XML::Node child = root;
    ASSERT_TRUE(child.toFirstChildElement());
    EXPECT_EQ(child.name(), "preset-ordering-collection");
    EXPECT_FALSE(OVN::XML::Node(child).toFirstChildElement()) << "an empty ordering writes an empty collection";
    EXPECT_FALSE(child.toNextElement());

    // A document without a collection gives no entries.
    PresetDocument plain;
    OVN::XML::Document rack;
    ASSERT_TRUE(rack.create("rack"));
    ASSERT_TRUE(plain.assign(rack));
    EXPECT_TRUE(plain.ordering().empty());
}

TEST(PresetDocumentOrdering, DamagedTextIsKeptAsBytes)
{
    PresetDocument preset;
    std::string damaged = std::string("\x20\x4c\x4d\x58\x01\0\0\0\x05\0\0\0<rack", 17);
    OVN::GP::MemoryStream stream;
    stream.memory().openBuffer(OVN::GP::kModeRead, damaged.data(), damaged.size());
    ASSERT_TRUE(preset.readChunk(stream, static_cast<uint32_t>(damaged.size())));
    EXPECT_TRUE(preset.keepsBytes());
    EXPECT_FALSE(preset.holdsBinaryRack());
    EXPECT_EQ(std::string(preset.keptBytes().begin(), preset.keptBytes().end()), damaged);

    OVN::GP::MemoryStream out;
    out.memory().openGrowing(OVN::GP::kModeReadWrite, 64, 1.0f);
    ASSERT_TRUE(preset.writeChunk(out));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.memory().data()), out.memory().position()), damaged);
}

TEST(PresetChunk, WriteReadAndStreamOverItsBytes)
{
    OVN::PM::MGR::Chunk chunk;
    chunk.bytes() = {1, 2, 3, 4};
    OVN::GP::MemoryStream stream;
    stream.memory().openGrowing(OVN::GP::kModeReadWrite, 64, 1.0f);
    chunk.write(stream);
    ASSERT_EQ(stream.memory().position(), 12u);
    const uint8_t expected[12] = {1, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(stream.memory().data(), expected, 12), 0);

    stream.memory().data()[0] = 9; // the format value is not interpreted
    stream.memory().seek(0, OVN::GP::kSeekStart);
    OVN::PM::MGR::Chunk read;
    ASSERT_TRUE(read.read(stream));
    EXPECT_EQ(read.bytes(), chunk.bytes());

    // A length beyond the bytes that remain.
    stream.memory().data()[4] = 200;
    stream.memory().seek(0, OVN::GP::kSeekStart);
    EXPECT_FALSE(read.read(stream));
    EXPECT_TRUE(read.bytes().empty());

    // A stream over the chunk works on the chunk's bytes and cannot grow them.
    OVN::GP::MemoryStream over;
    OVN::PM::MGR::Chunk empty;
    empty.openAsStream(over);
    EXPECT_EQ(over.memory().state(), OVN::GP::kStateClosed);
    chunk.openAsStream(over);
    over.writeUInt16(0xBBAA);
    EXPECT_EQ(chunk.bytes(), (std::vector<uint8_t>{0xAA, 0xBB, 3, 4}));
    EXPECT_LT(over.writeUInt32(0x11111111), 4u);
    EXPECT_EQ(chunk.bytes().size(), 4u);

    // The whole of a storage, or the first bytes of it.
    OVN::PM::MGR::Chunk all;
    ASSERT_TRUE(all.readAll(stream));
    EXPECT_EQ(all.bytes().size(), stream.memory().size());
    ASSERT_TRUE(all.readAll(stream, 5));
    EXPECT_EQ(all.bytes(), (std::vector<uint8_t>{9, 0, 0, 0, 200}));
}
