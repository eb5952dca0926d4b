#include "support/ComponentFakes.h"

#include "engine/comp/ComponentPreset.h"
#include "engine/dsp/EffectBase.h"
#include "engine/persistence/ChunkBlock.h"
#include "engine/persistence/UuidBlock.h"
#include "platform/MemoryStream.h"
#include "platform/TextConversion.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vt_test;
using OVN::DSP::EffectBase;
using OVN::GP::MemoryStream;
using OVN::VLTR::Guid;
using OVN::VLTR::COMP::Component;
using OVN::VLTR::COMP::ComponentAudioBase;
using OVN::VLTR::COMP::ComponentPreset;
using OVN::VLTR::COMP::ParameterBase;
using OVN::VLTR::DB::ChunkBlockRead;
using OVN::VLTR::DB::ChunkBlockWrite;
namespace GP = OVN::GP;
namespace XML = OVN::XML;

namespace {

// ---- helpers ----

void openForWriting(MemoryStream& stream)
{
    stream.memory().openOwned(GP::kModeReadWrite, 0, 128);
}

std::vector<uint8_t> bytesOf(const MemoryStream& stream)
{
    const GP::MemoryStorage& m = stream.memory();
    return std::vector<uint8_t>(m.data(), m.data() + m.position());
}

// A stream over a copy of the bytes, at position 0.
struct ReadStream {
    explicit ReadStream(std::vector<uint8_t> bytes) : data(std::move(bytes))
    {
        stream.memory().openBuffer(GP::kModeRead, data.data(), data.size());
    }
    int32_t position() { return stream.storage()->tell32(); }
    std::vector<uint8_t> data;
    MemoryStream stream;
};

// Parses XML text (bare, no stream header).
bool parse(XML::Document& document, const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    ReadStream in(bytes);
    return document.read(in.stream, static_cast<uint32_t>(bytes.size()));
}

std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::filesystem::path tempFile(const std::string& name)
{
    return std::filesystem::path(testing::TempDir()) / name;
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class PersistenceTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OVN::XML::initialize()); }
    static void TearDownTestSuite() { OVN::XML::terminate(); }
    PersistenceTest() { root.adopt(&rack); }
    void SetUp() override { FakeRoot::installLookup(); }
    void TearDown() override { FakeRoot::removeLookup(); }

    std::unique_ptr<TestUnit> makeUnit()
    {
        auto unit = std::make_unique<TestUnit>(1000);
        unit->midView = unit->bigView = 1;
        root.adopt(unit.get());
        unit->attachToRack(&rack);
        unit->configure();
        return unit;
    }

    // A unit with a state different from the defaults everywhere.
    std::unique_ptr<TestUnit> makeEditedUnit()
    {
        auto unit = makeUnit();
        unit->setViewMode(4);           // mid, stored mid
        unit->switchViewMode(2, true);  // big, stored mid
        unit->setVisible(false);
        unit->setPresetInfo("Crunch", "User", Component::kPresetUser);
        TestBinding& b = unit->binding();
        b.gain->setValue(0.25f);
        b.steps->setValue(7);
        b.mode->setValue(true);
        unit->switchOn(false);
        return unit;
    }

    static void expectSameParameters(TestUnit& a, TestUnit& b)
    {
        EXPECT_FLOAT_EQ(a.effect().getGain(), b.effect().getGain());
        EXPECT_EQ(a.effect().getSteps(), b.effect().getSteps());
        EXPECT_EQ(a.effect().getOn(), b.effect().getOn());
    }

    static std::vector<uint8_t> chunkOf(Component& unit)
    {
        MemoryStream stream;
        openForWriting(stream);
        EXPECT_TRUE(unit.writeBinary(stream));
        return bytesOf(stream);
    }

    // The binding's own blocks of a unit, for hand-made unit blocks.
    static void writeBindingBlocks(GP::Stream& stream, TestUnit& unit) { unit.audio()->writeBinary(stream); }

    FakeRoot root;
    OVN::VLTR::DB::Rack rack;
};

// ---- XML ----

TEST_F(PersistenceTest, XmlRoundTripAndLayout)
{
    root.components.names[1000] = "Test Drive";
    auto written = makeEditedUnit();
    XML::Document document;
    ASSERT_TRUE(document.create("rack"));
    XML::Node top;
    ASSERT_TRUE(document.getRoot(top));
    XML::Node component = written->writeXml(top);
    EXPECT_TRUE(component.hasName("component"));
    const auto file = tempFile("component.xml");
    ASSERT_TRUE(document.writeFile(OVN::GP::utf8ToWide(file.string())));

    // Python's own parser over the written file: attributes, values, the uuid bytes. (The
    // XML library keeps the attributes of an element ordered by name.)
    const Guid uuid = written->uuid();
    std::ostringstream expectedUuid;
    expectedUuid << uuid.data1 << " " << uuid.data2 << " " << uuid.data3;
    for (uint8_t b : uuid.data4)
        expectedUuid << " " << int(b);
    const std::string script =
        "import sys, base64, struct, xml.etree.ElementTree as ET\n"
        "c = ET.parse(sys.argv[1]).getroot().find('component')\n"
        "print(sorted(c.attrib.keys()), c.get('name'), c.get('id'))\n"
        "print(*struct.unpack('<IHH8B', base64.b64decode(c.get('uuid'), validate=True)))\n"
        "print([e.tag for e in c])\n"
        "v = c.find('component-gui/view')\n"
        "print(sorted(v.attrib.items()))\n"
        "a = c.find('component-audio')\n"
        "p = a.find('parameters')\n"
        "print(a.get('version'), sorted(p.attrib.items()))\n"
        "for e in p: print(e.get('id'), e.get('value'), sorted(e.find('base-parameters').attrib.items()))\n";
    const auto scriptFile = tempFile("component_xml.py");
    std::ofstream(scriptFile) << script;
    const std::string expected =
        "['id', 'name', 'uuid'] Test Drive 1000\n" + expectedUuid.str() +
        "\n"
        "['component-gui', 'component-audio']\n"
        "[('component-template-bank', 'User'), ('component-template-name', 'Crunch'), "
        "('stored-view-mode', '1'), ('view-mode', '2'), ('visible', 'false')]\n"
        "2 [('enable-automation', '1'), ('num-parameters', '4'), ('static-automation', '0')]\n"
        "Pwr 1 [('remote-max', '1.000000'), ('remote-min', '0.000000')]\n"
        "G 0.250000 [('remote-max', '1.000000'), ('remote-min', '0.000000')]\n"
        "S 7 [('remote-max', '1.000000'), ('remote-min', '0.000000')]\n"
        "M 1 [('remote-max', '1.000000'), ('remote-min', '0.000000')]\n";
    EXPECT_EQ(run(std::string(VT_PYTHON) + " " + scriptFile.string() + " " + file.string()), expected);
    EXPECT_EQ(run("xmllint --noout " + file.string() + " 2>&1 && echo valid"), "valid\n");

    auto read = makeUnit();
    read->readXml(component);
    EXPECT_EQ(read->uuid(), written->uuid());
    EXPECT_EQ(read->viewMode(), 2);
    EXPECT_EQ(read->storedViewMode(), 1);
    EXPECT_FALSE(read->isVisible());
    EXPECT_EQ(read->presetName(), "Crunch");
    EXPECT_EQ(read->presetBankName(), "User");
    EXPECT_EQ(read->presetSaveBank(), "User");
    expectSameParameters(*written, *read);
    EXPECT_EQ(read->effect().switchState(), EffectBase::kOn); // "Pwr" on switches it on
}

TEST_F(PersistenceTest, XmlViewAttributes)
{
    struct Case {
        const char* view;
        int32_t viewMode, stored;
        bool visible;
    };
    const Case cases[] = {
        {R"(view-mode="4" stored-view-mode="2")", 0, 2, true},
        {R"(view-mode="1" stored-view-mode="0")", 1, 1, true},
        {R"(view-mode="2" stored-view-mode="4")", 2, 1, true},
        {R"(visible="TRUE")", 1, 1, false},
        {R"(visible="true" view-mode="x")", 0, 1, true},
        {R"(view-mode="0" stored-view-mode="2" visible="false")", 0, 2, false},
    };
    for (const Case& c : cases) {
        XML::Document document;
        ASSERT_TRUE(parse(document, std::string("<component><component-gui><view ") + c.view +
                                        R"(/></component-gui></component>)"));
        XML::Node element;
        ASSERT_TRUE(document.getRoot(element));
        auto unit = makeUnit();
        unit->setPresetSaveBank("Mine");
        unit->readXml(element);
        EXPECT_EQ(unit->viewMode(), c.viewMode) << c.view;
        EXPECT_EQ(unit->storedViewMode(), c.stored) << c.view;
        EXPECT_EQ(unit->isVisible(), c.visible) << c.view;
        EXPECT_EQ(unit->presetName(), "");
        EXPECT_EQ(unit->presetSaveBank(), "Mine"); // no bank attribute: the save bank stays
    }
}

TEST_F(PersistenceTest, XmlWithoutViewOrWithoutCountReadsNoParameters)
{
    auto unit = makeUnit();
    const std::string audio =
        R"(<component-audio version="2"><parameters %s enable-automation="0">)"
        R"(<parameter name="Gain" id="G" value="0.900000"><base-parameters remote-min="0" remote-max="1"/></parameter>)"
        R"(</parameters></component-audio>)";
    auto withCount = [&](const char* count) {
        char text[512];
        std::snprintf(text, sizeof text, audio.c_str(), count);
        return std::string(text);
    };
    struct Case {
        std::string xml;
        bool uuidTaken, gainRead, automation;
    };
    const Case cases[] = {
        // No "component-gui": only the uuid is taken.
        {R"(<component uuid="AAECAwQFBgcICQoLDA0ODw==">)" + withCount(R"(num-parameters="1")") + "</component>", true,
         false, true},
        {R"(<component><component-gui><view/></component-gui>)" + withCount(R"(num-parameters="0")") + "</component>",
         false, false, false},
        {R"(<component><component-gui><view/></component-gui>)" + withCount("") + "</component>", false, false, false},
        {R"(<component><component-gui><view/></component-gui>)" + withCount(R"(num-parameters="1")") + "</component>",
         false, true, false},
        {R"(<unit uuid="AAECAwQFBgcICQoLDA0ODw=="><component-gui><view/></component-gui></unit>)", false, false, true},
    };
    for (const Case& c : cases) {
        const Guid before = unit->uuid();
        unit->binding().gain->setValue(0.5f);
        unit->audio()->setEnableAutomation(true);
        XML::Document document;
        ASSERT_TRUE(parse(document, c.xml)) << c.xml;
        XML::Node element;
        ASSERT_TRUE(document.getRoot(element));
        unit->readXml(element);
        EXPECT_EQ(unit->uuid() != before, c.uuidTaken) << c.xml;
        EXPECT_FLOAT_EQ(unit->effect().getGain(), c.gainRead ? 0.9f : 0.5f) << c.xml;
        EXPECT_EQ(unit->audio()->enableAutomation(), c.automation) << c.xml;
    }
    const Guid taken = unit->uuid();
    EXPECT_EQ(taken.data1, 0x03020100u);
    EXPECT_EQ(taken.data2, 0x0504);
    EXPECT_EQ(taken.data4[7], 0x0F);
}

// ---- chunk blocks ----

TEST_F(PersistenceTest, ChunkRoundTripIsByteIdenticalAndMatchesThePythonReader)
{
    auto written = makeEditedUnit();
    const std::vector<uint8_t> bytes = chunkOf(*written);

    auto read = makeUnit();
    ReadStream in(bytes);
    EXPECT_TRUE(read->readBinary(in.stream));
    EXPECT_EQ(in.position(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(read->uuid(), written->uuid());
    EXPECT_EQ(read->viewMode(), 2);
    EXPECT_EQ(read->storedViewMode(), 1);
    EXPECT_FALSE(read->isVisible());
    EXPECT_EQ(read->presetName(), "Crunch");
    EXPECT_EQ(read->effect().switchState(), EffectBase::kOn);
    expectSameParameters(*written, *read);
    EXPECT_EQ(read->binding().parametersRead, 1);
    EXPECT_EQ(chunkOf(*read), bytes);

    // The layout as an independent reader sees it: unit block, parameter list, one entry per
    // parameter with its range and value blocks, preset name, visible byte, identifier block.
    const auto file = tempFile("component_chunk.bin");
    writeFile(file, bytes);
    const std::string entry = "{ s8 { f32 f32 } { %s { } { } } } ";
    std::string layout = "{ i32 i32 u8 { u32 ";
    for (const char* value : {"u8", "f32", "i32", "u8"}) {
        char text[64];
        std::snprintf(text, sizeof text, entry.c_str(), value);
        layout += text;
    }
    layout += "} s8 u8 { u32 u16 u16 u8 u8 u8 u8 u8 u8 u8 u8 } }";
    const std::string out = run(std::string(VT_PYTHON) + " " + VT_SOURCE_DIR + "/tests/tools/chunk_block_reader.py " +
                                file.string() + " '" + layout + "' 2>&1");
    EXPECT_NE(out.find("version=4 count=5"), std::string::npos) << out;
    EXPECT_NE(out.find("s8 \"Crunch\""), std::string::npos) << out;
    EXPECT_NE(out.find("f32 0.25"), std::string::npos) << out;
    EXPECT_NE(out.find("i32 7"), std::string::npos) << out;
    EXPECT_NE(out.find("eof"), std::string::npos) << out;
}

TEST_F(PersistenceTest, OlderChunkVersions)
{
    auto source = makeEditedUnit();
    struct Case {
        int32_t version;
        int32_t viewMode, stored;
        bool withUuid, utf16Name;
    };
    const Case cases[] = {
        {1, 4, 0, false, false}, // no identifier block; view 4 stays 4, stored 0 becomes 1
        {2, 0, 2, true, false},
        {3, 2, 3, true, true}, // preset name in UTF-16 units
        {4, 1, 2, true, false},
    };
    Guid stored;
    stored.data1 = 0xA1B2C3D4;
    for (const Case& c : cases) {
        MemoryStream stream;
        openForWriting(stream);
        {
            ChunkBlockWrite block(stream, c.version);
            block.write(c.viewMode);
            block.write(c.stored);
            block.write(uint8_t{0});
            writeBindingBlocks(stream, *source);
            block.writeString("Größe", c.utf16Name ? &GP::Stream::writeUtf16String : &GP::Stream::writeString);
            block.write(uint8_t{0});
            if (c.withUuid)
                OVN::VLTR::DB::writeUuidBlock(stream, stored);
            block.close();
        }
        { ChunkBlockWrite next(stream, 7); next.write(uint32_t{99}); }
        auto unit = makeUnit();
        const Guid own = unit->uuid();
        ReadStream in(bytesOf(stream));
        EXPECT_TRUE(unit->readBinary(in.stream)) << c.version;
        EXPECT_EQ(unit->viewMode(), c.viewMode) << c.version;
        EXPECT_EQ(unit->storedViewMode(), c.stored == 2 ? 2 : 1) << c.version;
        EXPECT_EQ(unit->presetName(), "Größe") << c.version;
        EXPECT_FALSE(unit->isVisible()) << c.version;
        EXPECT_EQ(unit->uuid(), c.withUuid ? stored : own) << c.version;
        expectSameParameters(*source, *unit);
        ChunkBlockRead next(in.stream);
        uint32_t value = 0;
        next.read(value);
        EXPECT_EQ(next.version(), 7) << c.version;
        EXPECT_EQ(value, 99u) << c.version;
    }
}

TEST_F(PersistenceTest, ParameterEntriesAreMatchedByShortId)
{
    auto source = makeEditedUnit();
    auto parameter = [&](const char* id) { return source->audio()->findParameter(id); };
    MemoryStream stream;
    openForWriting(stream);
    {
        ChunkBlockWrite list(stream, 1);
        list.write(uint32_t{5});
        struct Entry {
            const char* id;
            ParameterBase* from;
            int32_t version;
        };
        // Two entries name ids that the unit does not have; "M" is stored in UTF-16 units.
        const Entry entries[] = {{"G", parameter("G"), 3},
                                 {"Ghost", parameter("G"), 3},
                                 {"S", parameter("S"), 3},
                                 {"Zzz", parameter("S"), 3},
                                 {"M", parameter("M"), 2}};
        for (const Entry& e : entries) {
            ChunkBlockWrite block(stream, e.version);
            block.writeString(e.id, e.version == 2 ? &GP::Stream::writeUtf16String : &GP::Stream::writeString);
            e.from->writeBinary(stream);
            block.close();
        }
        list.close();
    }
    auto unit = makeUnit();
    ReadStream in(bytesOf(stream));
    EXPECT_TRUE(unit->audio()->readBinary(in.stream));
    EXPECT_EQ(in.position(), static_cast<int32_t>(in.data.size()));
    expectSameParameters(*source, *unit);
    EXPECT_EQ(unit->binding().parametersRead, 1);
}

TEST_F(PersistenceTest, ACountBeyondTheEntriesStopsAtTheFirstMissingOne)
{
    auto source = makeEditedUnit();
    MemoryStream stream;
    openForWriting(stream);
    {
        ChunkBlockWrite list(stream, 1);
        list.write(uint32_t{0xFFFFFFFF});
        ChunkBlockWrite block(stream, 3);
        block.write(std::string("S"));
        source->audio()->findParameter("S")->writeBinary(stream);
        block.close();
        list.close();
    }
    { ChunkBlockWrite next(stream, 9); }
    auto unit = makeUnit();
    ReadStream in(bytesOf(stream));
    EXPECT_TRUE(unit->audio()->readBinary(in.stream));
    EXPECT_EQ(unit->effect().getSteps(), 7);
    ChunkBlockRead next(in.stream);
    EXPECT_EQ(next.version(), 9);
}

TEST_F(PersistenceTest, AFailingParameterStopsTheUnitRead)
{
    MemoryStream stream;
    openForWriting(stream);
    {
        ChunkBlockWrite unitBlock(stream, 4);
        unitBlock.write(int32_t{2});
        unitBlock.write(int32_t{2});
        unitBlock.write(uint8_t{0});
        ChunkBlockWrite list(stream, 1);
        list.write(uint32_t{1});
        ChunkBlockWrite entry(stream, 3);
        entry.write(std::string("G"));
        { ChunkBlockWrite range(stream, 1); }
        ChunkBlockWrite value(stream, 1);
        value.write(0.75f);
        // An adaptor block whose header is damaged: the parameter refuses the entry.
        stream.writeUInt32(0x12345678);
        for (int i = 0; i < 4; ++i)
            stream.writeUInt32(0);
        value.close();
        entry.close();
        list.close();
        unitBlock.write(std::string("Ignored"));
        unitBlock.close();
    }
    auto unit = makeUnit();
    unit->setPresetInfo("Kept", "", Component::kPresetUndefined);
    ReadStream in(bytesOf(stream));
    EXPECT_FALSE(unit->readBinary(in.stream));
    EXPECT_EQ(unit->viewMode(), 4);
    EXPECT_EQ(unit->presetName(), "Kept");
    EXPECT_FLOAT_EQ(unit->effect().getGain(), 0.5f);
    EXPECT_EQ(in.position(), static_cast<int32_t>(in.data.size()));
    EXPECT_EQ(unit->binding().parametersRead, 0);
}

TEST_F(PersistenceTest, PresetChunkKeepsIdentityAndView)
{
    auto other = makeEditedUnit();
    other->setVisible(true);
    const std::vector<uint8_t> bytes = chunkOf(*other);
    auto unit = makeUnit();
    unit->setViewMode(1);
    unit->switchOff(false);
    const Guid own = unit->uuid();
    ReadStream in(bytes);
    unit->loadPresetChunk(in.stream);
    EXPECT_EQ(unit->uuid(), own);
    EXPECT_EQ(unit->viewMode(), 1);
    EXPECT_EQ(unit->storedViewMode(), 1);
    EXPECT_TRUE(unit->acceptsStoredUuid());
    EXPECT_FALSE(unit->isPresetLoading());
    EXPECT_EQ(unit->presetName(), "Crunch");
    EXPECT_EQ(unit->effect().switchState(), EffectBase::kOn);
    expectSameParameters(*other, *unit);

    MemoryStream saved;
    openForWriting(saved);
    other->savePresetChunk(saved);
    EXPECT_EQ(bytesOf(saved), bytes);
}

TEST_F(PersistenceTest, RestoringStoredPresets)
{
    auto source = makeEditedUnit();
    // Format 1: an XML stream chunk whose root carries the preset name.
    XML::Document document;
    ASSERT_TRUE(document.create("component-preset"));
    XML::Node presetRoot;
    ASSERT_TRUE(document.getRoot(presetRoot));
    presetRoot.setAttribute("preset-name", "Stored");
    source->writePresetXml(presetRoot);
    MemoryStream xmlStream;
    openForWriting(xmlStream);
    ASSERT_TRUE(document.write(xmlStream, true));

    ComponentPreset xmlPreset;
    xmlPreset.format = ComponentPreset::kXmlStreamChunk;
    xmlPreset.presetName = "Record name";
    xmlPreset.chunk = bytesOf(xmlStream);
    auto unit = makeUnit();
    unit->setPresetInfo("Old", "Factory", Component::kPresetFactory);
    unit->restorePreset(xmlPreset);
    expectSameParameters(*source, *unit);
    EXPECT_EQ(unit->presetName(), "Stored");
    EXPECT_EQ(unit->presetBankName(), "");
    EXPECT_EQ(unit->presetKind(), Component::kPresetUndefined);
    EXPECT_EQ(unit->effect().switchState(), EffectBase::kOn);

    ComponentPreset chunkPreset;
    chunkPreset.format = ComponentPreset::kChunkBlock;
    chunkPreset.presetName = "Chunk";
    chunkPreset.chunk = chunkOf(*source);
    auto second = makeUnit();
    const Guid own = second->uuid();
    second->restorePreset(chunkPreset);
    EXPECT_EQ(second->uuid(), own);
    EXPECT_EQ(second->presetName(), "Crunch"); // the chunk's own name follows the record's
    expectSameParameters(*source, *second);

    ComponentPreset damaged = xmlPreset;
    damaged.chunk.resize(10);
    auto third = makeUnit();
    third->restorePreset(damaged);
    EXPECT_EQ(third->presetName(), "Record name");
    EXPECT_FLOAT_EQ(third->effect().getGain(), 0.5f);
}

TEST_F(PersistenceTest, PresetXmlSwitchesToStereoWithAStereoInput)
{
    // The rack input is stereo when the input unit's "LC" and "RC" are both on.
    struct InputBinding : TestBinding {
        void createParameters() override
        {
            TestBinding::createParameters();
            for (const char* id : {"LC", "RC"})
                addBoolParameter(new ModeAdaptor(&TestEffect::setOn, &TestEffect::getOn, {}, true), id, id, nullptr,
                                 true, true);
        }
    };
    struct StereoBinding : TestBinding {
        void createParameters() override
        {
            TestBinding::createParameters();
            stereo = addBoolParameter(new ModeAdaptor(&TestEffect::setOn, &TestEffect::getOn), "Stereo", "CASSt",
                                      nullptr, true, true);
        }
        bool isStereoSwitchable() const override { return true; }
        OVN::VLTR::COMP::Parameter<bool>* stereo = nullptr;
    };
    struct InputUnit : TestUnit {
        InputUnit() : TestUnit(100) {}
        ComponentAudioBase* createAudio() override { return new InputBinding; }
    } input;
    struct StereoUnit : TestUnit {
        explicit StereoUnit(int32_t type) : TestUnit(type) {}
        ComponentAudioBase* createAudio() override { return new StereoBinding; }
    };
    root.adopt(&input);
    input.configure();
    rack.setInOutUnit(&input);
    EXPECT_FALSE(rack.isStereoInput());
    for (const char* id : {"LC", "RC"})
        input.audio()->findParameter(id)->setValue(true);
    EXPECT_TRUE(rack.isStereoInput());

    XML::Document document;
    ASSERT_TRUE(document.create("component-preset"));
    XML::Node presetRoot;
    ASSERT_TRUE(document.getRoot(presetRoot));
    root.components.mono.insert(3001);
    for (int32_t type : {3000, 3001}) {
        StereoUnit unit(type);
        root.adopt(&unit);
        unit.attachToRack(&rack);
        unit.configure();
        EXPECT_EQ(unit.stereoParameterId(), "CASSt");
        unit.readPresetXml(presetRoot);
        EXPECT_EQ(unit.isStereo(), type == 3000) << type;
    }
}

TEST_F(PersistenceTest, ExtraChunk)
{
    auto unit = makeUnit();
    MemoryStream stream;
    openForWriting(stream);
    unit->writeExtraChunk(stream);
    {
        // Whatever a fixed unit of another kind wrote.
        ChunkBlockWrite other(stream, 5);
        other.write(int32_t{1});
        ChunkBlockWrite nested(stream, 1);
        nested.write(std::string("inner"));
    }
    { ChunkBlockWrite last(stream, 8); }
    ReadStream in(bytesOf(stream));
    unit->readExtraChunk(in.stream, 1);
    EXPECT_EQ(in.position(), 0);
    unit->readExtraChunk(in.stream, 2);
    EXPECT_EQ(in.position(), 20); // an empty block of version 1
    unit->readExtraChunk(in.stream, 4);
    ChunkBlockRead last(in.stream);
    EXPECT_EQ(last.version(), 8);
}

} // namespace
