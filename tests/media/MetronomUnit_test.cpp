// The metronome as a rack unit: created by type id, its parameters as the rack sees them, the
// factory clicks, its clicks in a process list, and its audio state and preset part written and
// read (XML checked with xmllint, chunk blocks through memory streams).

#include "engine/audio/ProcessList.h"
#include "engine/comp/SignalRecord.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/database/Database.h"
#include "engine/database/SoundDatabase.h"
#include "engine/parameters/ParameterBase.h"
#include "engine/persistence/ChunkBlock.h"
#include "engine/registry/ComponentTypes.h"
#include "engine/registry/ExtraComponentsSwitch.h"
#include "media/metronome/Metronom.h"
#include "media/metronome/MetronomAU.h"
#include "media/metronome/MetronomComponents.h"
#include "media/stream/StreamFactory.h"
#include "media/wave/WaveDecoderStream.h"
#include "platform/MemoryStream.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"
#include "support/WaveFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace OVN::VLTR::COMP;
using namespace vt_media_test;
namespace GP = OVN::GP;

constexpr float kRate = 48000.0f;
constexpr int32_t kBlock = SignalRecord::kBlockFrames;

// An 8-frame stereo click whose first frame has the given 16-bit height.
Bytes clickFile(int16_t height)
{
    Bytes data;
    for (int f = 0; f < 8; ++f)
        for (int c = 0; c < 2; ++c)
            putU16(data, uint16_t(f == 0 ? height : 0));
    Bytes chunks;
    putChunk(chunks, "fmt ", formatBody(1, 2, 48000, 16));
    putChunk(chunks, "data", data);
    return riffWave(chunks);
}

// A content folder with the two factory clicks ("hiclave" twice as loud as "lowclave").
std::filesystem::path makeContent()
{
    if (OVN::MEDIA::findStreamFactory(OVN::MEDIA::extensionFactories(), "wav", true, nullptr, nullptr, false) == nullptr)
        OVN::MEDIA::registerWaveDecoder();
    const std::filesystem::path root = std::filesystem::path(testing::TempDir()) / "metronome-content";
    std::filesystem::create_directories(root / "Metronome");
    writeFile(root / "Metronome" / "hiclave.wav", clickFile(16384));
    writeFile(root / "Metronome" / "lowclave.wav", clickFile(8192));
    return root;
}

int32_t tableIndex(const char* name)
{
    const auto& table = TimeSignatureTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name)
            return int32_t(i);
    ADD_FAILURE() << name;
    return 0;
}

// The metronome as the rack sets it up: binding, parameters with their defaults, active,
// prepared at 48 kHz.
struct Unit {
    explicit Unit(const std::filesystem::path& content = {}, OVN::VLTR::DB::Database* root = nullptr)
    {
        if (!OVN::XML::isInitialized()) {
            EXPECT_TRUE(OVN::XML::initialize());
        }
        registerMetronomComponents();
        OVN::VLTR::APP::setExtraComponentsSwitchOverride(false);
        OVN::VLTR::DB::registerComponentTypeTable(db);
        OVN::VLTR::APP::setExtraComponentsSwitchOverride(std::nullopt);
        MetronomAU::setContentFolder(content);
        unit.reset(db.createComponent(Metronom::kTypeId));
        if (root != nullptr)
            OVN::VLTR::DB::DatabaseOwner::attachRoot(unit.get(), root);
        unit->createAudioObject();
        au()->createParameters();
        au()->resetParametersToDefaults();
        unit->activate();
        au()->prepare(kRate, kBlock);
        MetronomAU::setContentFolder({});
    }
    MetronomAU* au() const { return dynamic_cast<MetronomAU*>(unit->audio()); }
    ParameterBase* parameter(const char* id) const
    {
        ParameterBase* p = au()->findParameter(id);
        EXPECT_NE(p, nullptr) << id;
        return p;
    }
    bool boolValue(const char* id) const
    {
        bool v = false;
        parameter(id)->getValue(v);
        return v;
    }
    float floatValue(const char* id) const
    {
        float v = 0.0f;
        parameter(id)->getValue(v);
        return v;
    }
    std::string text(const char* id, float normalized) const
    {
        std::string out;
        parameter(id)->displayFormatter()(normalized, out, unit.get());
        return out;
    }
    const TimeSignature& signature() const { return au()->dsp().signature(); }

    OVN::VLTR::DB::ComponentsDatabase db;
    std::unique_ptr<Component> unit;
};

TEST(MetronomUnit, CreatedByTypeIdAsAFixedUnit)
{
    Unit m;
    ASSERT_NE(dynamic_cast<Metronom*>(m.unit.get()), nullptr);
    ASSERT_NE(m.au(), nullptr);
    EXPECT_TRUE(m.unit->isFix());
    EXPECT_FALSE(m.unit->canBeDragged());
    EXPECT_TRUE(m.unit->hasSmallUI() && m.unit->hasMidUI() && m.unit->hasBigUI());
    EXPECT_EQ(m.unit->viewMode(), Component::kViewMid);
    EXPECT_EQ(m.unit->createUI(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m.au()) % 64, 0u);
}

TEST(MetronomUnit, ParametersIdsFlagsDefaultsAndTexts)
{
    Unit m;
    std::vector<std::string> ids;
    for (const auto& p : m.au()->parameters())
        ids.push_back(p->shortId());
    EXPECT_EQ(ids, (std::vector<std::string>{"Pwr", "Sn", "Tp", "Tmp", "Mu", "Vl"}));
    const struct {
        const char* id;
        const char* name;
        uint32_t flags;
    } table[] = {{"Pwr", "On/Off", 0x2B45}, {"Sn", "Sync", 0x2A45}, {"Tp", "Tap", 0x0A43},
                 {"Tmp", "Tempo", 0x2B04},  {"Mu", "Mute", 0x2A45},  {"Vl", "Volume", 0x2B44}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(m.parameter(row.id)->name(), row.name);
        EXPECT_EQ(m.parameter(row.id)->flags() & ~0x30u, row.flags);
    }
    EXPECT_EQ(m.parameter("Pwr")->numericKey(), 411021300);

    // With its defaults applied the metronome is synced, muted and at 120 BPM.
    EXPECT_TRUE(m.boolValue("Sn"));
    EXPECT_TRUE(m.boolValue("Mu"));
    EXPECT_FALSE(m.boolValue("Tp"));
    EXPECT_FLOAT_EQ(m.floatValue("Tmp"), 120.0f);
    EXPECT_TRUE(m.au()->dsp().getSync());
    EXPECT_TRUE(m.au()->dsp().muted());
    EXPECT_EQ(m.signature().name, "4/4");

    // The tempo knob runs linearly over 20..400 BPM.
    m.parameter("Tmp")->setNormalizedValue(0.5f);
    EXPECT_FLOAT_EQ(m.floatValue("Tmp"), 210.0f);

    const struct {
        const char* id;
        float knob;
        const char* text;
    } texts[] = {{"Sn", 0.0f, "Off"}, {"Mu", 1.0f, "On"},      {"Tp", 1.0f, "On"},          {"Tmp", 0.5f, "5.00"},
                 {"Tmp", 0.0f, "0.00"}, {"Vl", 0.0f, "-Inf dB"}, {"Vl", 1.0f, " +6.0dB"}};
    for (const auto& t : texts)
        EXPECT_EQ(m.text(t.id, t.knob), t.text) << t.id << " " << t.knob;
    // Volume texts: the knob's dB gain, one decimal.
    const std::string mid = m.text("Vl", 0.5f);
    EXPECT_EQ(mid.substr(mid.size() - 2), "dB");
    EXPECT_LT(std::stof(mid), 0.0f);
}

TEST(MetronomUnit, LoadsTheFactoryClicksAndSkipsMissingContent)
{
    const std::filesystem::path content = makeContent();
    Unit m(content);
    EXPECT_EQ(m.au()->dsp().clickFilePath(), content / "Metronome" / "hiclave.wav");
    EXPECT_EQ(m.au()->dsp().clackFilePath(), content / "Metronome" / "lowclave.wav");
    EXPECT_EQ(m.au()->loadedRate(), kRate);

    Unit none(std::filesystem::path(testing::TempDir()) / "no-such-content");
    EXPECT_TRUE(none.au()->dsp().clickFilePath().empty());
    EXPECT_TRUE(none.au()->dsp().clackFilePath().empty());
}

TEST(MetronomUnit, ClicksInARackProcessList)
{
    Unit m(makeContent());
    m.parameter("Sn")->setValue(false);
    m.parameter("Tmp")->setValue(120.0f);
    m.parameter("Mu")->setValue(false);
    m.parameter("Vl")->setValue(1.0f);

    std::vector<float> left(kBlock), right(kBlock);
    SignalRecord main;
    main.buffers = {left.data(), right.data()};
    OVN::VLTR::AUDIO::ProcessList list;
    list.build({m.unit.get()}, nullptr, main);
    m.unit->switchOn(false);

    // 120 BPM at 48 kHz: a click every 24000 frames, the downbeat of each 4/4 bar on the
    // first sample.
    std::vector<std::pair<int64_t, float>> clicks;
    const int64_t blocks = 4 * 48000 / kBlock + 2;
    for (int64_t b = 0; b < blocks; ++b) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        ASSERT_TRUE(list.runAudio(kBlock));
        list.runControl();
        for (int32_t f = 0; f < kBlock; ++f) {
            EXPECT_EQ(left[size_t(f)], right[size_t(f)]);
            if (left[size_t(f)] != 0.0f)
                clicks.emplace_back(b * kBlock + f, left[size_t(f)]);
        }
    }
    list.clearAudioStartedMarks();
    list.clear();

    ASSERT_EQ(clicks.size(), 9u);
    for (size_t i = 0; i < clicks.size(); ++i)
        EXPECT_EQ(clicks[i].first, int64_t(i) * 24000) << i;
    const float high = clicks[0].second;
    const float low = clicks[1].second;
    EXPECT_NEAR(high, 2.0f * low, 1e-3f);
    for (size_t i = 0; i < clicks.size(); ++i)
        EXPECT_FLOAT_EQ(clicks[i].second, i % 4 == 0 ? high : low) << i;
}

std::string xmlOf(OVN::XML::Document& document, const std::string& name)
{
    const std::string path = testing::TempDir() + name;
    EXPECT_TRUE(document.writeFile(std::u16string(path.begin(), path.end())));
    int status = -1;
    run("xmllint --noout " + vt_media_test::quoted(std::filesystem::path(path)) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << path;
    return run("cat " + vt_media_test::quoted(std::filesystem::path(path)));
}

TEST(MetronomUnit, AudioStateXmlRoundTrip)
{
    const std::filesystem::path content = makeContent();
    Unit source(content);
    source.au()->dsp().applyTimeSignature(tableIndex("5/4 (3+2)"));
    source.parameter("Sn")->setValue(false);
    source.parameter("Tmp")->setValue(140.0f);
    source.parameter("Mu")->setValue(false);

    OVN::XML::Document document;
    ASSERT_TRUE(document.create("component"));
    OVN::XML::Node root;
    ASSERT_TRUE(document.getRoot(root));
    source.au()->writeXml(root);
    const std::string text = xmlOf(document, "metronomau.xml");
    // The serializer orders attributes by name: check each.
    for (const char* attribute : {"under=\"4\"", "upper=\"5\"", "click-bitmask=\"9\"", "name=\"5/4 (3+2)\"",
                                  "multiple=\"1.000000\"", "silence-bitmask=\"-1\"", "hiclave.wav\"",
                                  "lowclave.wav\""})
        EXPECT_NE(text.find(attribute), std::string::npos) << attribute << "\n" << text;
    EXPECT_NE(text.find("<component-audio"), std::string::npos);

    Unit copy;
    copy.au()->readXml(root);
    EXPECT_EQ(copy.signature().name, "5/4 (3+2)");
    EXPECT_TRUE(sameTimeSignature(copy.signature(), source.signature()));
    EXPECT_EQ(copy.signature().silenceMask, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(copy.floatValue("Tmp"), 140.0f);
    EXPECT_FALSE(copy.boolValue("Mu"));
    EXPECT_TRUE(copy.boolValue("Sn")) << "reading XML always leaves sync on";
    EXPECT_EQ(copy.au()->dsp().clickFilePath(), content / "Metronome" / "hiclave.wav");
    EXPECT_EQ(copy.au()->dsp().clackFilePath(), content / "Metronome" / "lowclave.wav");

    // No "metronomau": nothing changes.
    OVN::XML::Document empty;
    ASSERT_TRUE(empty.create("component"));
    OVN::XML::Node emptyRoot;
    ASSERT_TRUE(empty.getRoot(emptyRoot));
    Unit untouched;
    untouched.parameter("Sn")->setValue(false);
    untouched.au()->readXml(emptyRoot);
    EXPECT_FALSE(untouched.boolValue("Sn"));
}

void openForWriting(GP::MemoryStream& stream)
{
    stream.memory().openOwned(GP::kModeReadWrite, 0, 256);
}

void rewind(GP::MemoryStream& stream)
{
    stream.memory().seek(0, GP::kSeekStart);
}

TEST(MetronomUnit, BinaryStateRoundTripKeepsSync)
{
    const std::filesystem::path content = makeContent();
    Unit source(content);
    source.au()->dsp().applyTimeSignature(tableIndex("7/8 (3+4)"));
    source.parameter("Sn")->setValue(false);
    source.parameter("Tmp")->setValue(90.0f);

    GP::MemoryStream stream;
    openForWriting(stream);
    source.au()->writeBinary(stream);
    rewind(stream);

    Unit copy;
    ASSERT_TRUE(copy.au()->readBinary(stream));
    EXPECT_FALSE(copy.boolValue("Sn")) << "the marker byte keeps the stored sync state";
    EXPECT_FLOAT_EQ(copy.floatValue("Tmp"), 90.0f);
    EXPECT_EQ(copy.signature().name, "7/8 (3+4)");
    EXPECT_TRUE(sameTimeSignature(copy.signature(), source.signature()));
    EXPECT_EQ(copy.au()->dsp().clickFilePath(), content / "Metronome" / "hiclave.wav");
    EXPECT_EQ(copy.au()->dsp().clackFilePath(), content / "Metronome" / "lowclave.wav");
}

// Blocks that end early (older or damaged) keep what they do not carry and turn sync on; a
// version-2 block carries its texts as UTF-16.
TEST(MetronomUnit, ShortAndOlderBinaryBlocks)
{
    const std::filesystem::path content = makeContent();
    const std::string clack = (content / "Metronome" / "lowclave.wav").string();
    const struct {
        const char* what;
        int32_t version;
        int fields; // fields written of the nine
    } cases[] = {{"ends after the click mask", 3, 3}, {"no marker", 3, 8}, {"UTF-16 texts", 2, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Unit source;
        source.parameter("Sn")->setValue(false);
        GP::MemoryStream stream;
        openForWriting(stream);
        source.au()->ComponentAudio<MetronomAudioData>::writeBinary(stream);
        {
            OVN::VLTR::DB::ChunkBlockWrite block(stream, c.version);
            const auto text = [&](const std::string& t) {
                block.writeString(t, c.version == 2 ? &GP::Stream::writeUtf16String : &GP::Stream::writeString);
            };
            block.write(uint32_t(8));
            block.write(uint32_t(9));
            block.write(uint32_t(0x1));
            if (c.fields > 3) {
                text("9/8");
                text("");
                text(clack);
                block.write(3.0f);
                block.write(uint32_t(0x49));
            }
            if (c.fields > 8)
                block.write(uint8_t(1));
            block.close();
        }
        rewind(stream);

        Unit copy;
        copy.au()->dsp().setSignature(TimeSignatureTable()[size_t(tableIndex("4/8"))]);
        copy.parameter("Sn")->setValue(false);
        ASSERT_TRUE(copy.au()->readBinary(stream));
        EXPECT_EQ(copy.signature().upper, 9);
        EXPECT_EQ(copy.signature().under, 8);
        if (c.fields == 3) {
            EXPECT_FLOAT_EQ(copy.signature().multiple, 2.0f);
            EXPECT_EQ(copy.signature().silenceMask, 0x5u);
            EXPECT_TRUE(copy.au()->dsp().clackFilePath().empty());
        } else {
            EXPECT_EQ(copy.signature().name, "9/8");
            EXPECT_EQ(copy.au()->dsp().clackFilePath(), std::filesystem::path(clack));
        }
        EXPECT_EQ(copy.boolValue("Sn"), c.fields <= 8) << "the marker byte keeps the stored \"Sn\" (off)";
    }
}

TEST(MetronomUnit, PresetPartXmlAppliesTempoAndSignature)
{
    Unit source;
    source.au()->dsp().applyTimeSignature(tableIndex("7/8 (3+4)"));
    source.parameter("Sn")->setValue(false);
    source.parameter("Tmp")->setValue(140.0f);
    OVN::XML::Document document;
    ASSERT_TRUE(document.create("preset-part"));
    OVN::XML::Node root;
    ASSERT_TRUE(document.getRoot(root));
    source.unit->writePresetPartXml(root);
    const std::string text = xmlOf(document, "preset-part.xml");
    for (const char* attribute : {"under=\"8\"", "upper=\"7\"", "click-clack-bit-mask=\"1\"",
                                  "multiple=\"2.000000\"", "silence-bit-mask=\"41\""})
        EXPECT_NE(text.find(attribute), std::string::npos) << attribute << "\n" << text;
    // The Tempo parameter's own element is the part's first child.
    EXPECT_NE(text.find("silence-bit-mask=\"41\" under=\"8\" upper=\"7\">\n    <parameter id=\"Tmp\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("id=\"Tmp\""), std::string::npos) << text;

    // Not synced: tempo and signature follow the preset.
    Unit loose;
    loose.parameter("Sn")->setValue(false);
    loose.unit->readPresetPartXml(root);
    EXPECT_FLOAT_EQ(loose.floatValue("Tmp"), 140.0f);
    EXPECT_FLOAT_EQ(loose.au()->dsp().getBPM(), 140.0f);
    EXPECT_EQ(loose.signature().name, "7/8 (3+4)");
    EXPECT_EQ(loose.au()->dsp().tableIndex(), tableIndex("7/8 (3+4)"));
    EXPECT_EQ(loose.au()->dsp().interval(), 48000 * 60 / (140 * 2)); // eighths, two per beat

    // Synced: the host keeps the live tempo; the signature still follows.
    Unit synced;
    synced.unit->readPresetPartXml(root);
    EXPECT_FLOAT_EQ(synced.au()->dsp().getBPM(), 120.0f);
    EXPECT_FLOAT_EQ(synced.au()->dsp().storedTempo(), 140.0f);
    EXPECT_EQ(synced.signature().name, "7/8 (3+4)");

    // Values that match no table entry change neither the signature nor the table index.
    OVN::XML::Node part = root;
    ASSERT_TRUE(part.toFirstChildElement());
    part.setAttribute("upper", "31");
    Unit unmatched;
    unmatched.unit->readPresetPartXml(root);
    EXPECT_EQ(unmatched.signature().name, "4/4");
    EXPECT_EQ(unmatched.au()->dsp().tableIndex(), 0);
}

// A global metronome only remembers a preset's tempo and signature; switching the global
// setting off applies them.
// A host whose numbers use a decimal comma (the module keeps the host's numeric locale): the
// stored signatures still read back, with a point.
TEST(MetronomUnit, StoredMultipleUsesAPointInADecimalCommaLocale)
{
    const std::string folder = testing::TempDir() + "metronome-locales";
    const std::string make = "mkdir -p '" + folder + "' && localedef -i de_DE -f UTF-8 '" + folder +
                             "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "no locale compiler";
    setenv("LOCPATH", folder.c_str(), 1);
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "decimal-comma locale not available";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the locale under test writes a comma";

    Unit source;
    source.au()->dsp().applyTimeSignature(tableIndex("7/8 (3+4)"));
    OVN::XML::Document state;
    ASSERT_TRUE(state.create("component"));
    OVN::XML::Node stateRoot;
    ASSERT_TRUE(state.getRoot(stateRoot));
    source.au()->writeXml(stateRoot);
    OVN::XML::Document part;
    ASSERT_TRUE(part.create("preset-part"));
    OVN::XML::Node partRoot;
    ASSERT_TRUE(part.getRoot(partRoot));
    source.unit->writePresetPartXml(partRoot);
    const std::string stateText = xmlOf(state, "comma-state.xml");
    const std::string partText = xmlOf(part, "comma-part.xml");
    std::setlocale(LC_NUMERIC, before.c_str());
    unsetenv("LOCPATH");
    EXPECT_NE(stateText.find("multiple=\"2.000000\""), std::string::npos) << stateText;
    EXPECT_NE(partText.find("multiple=\"2.000000\""), std::string::npos) << partText;
}

TEST(MetronomUnit, GlobalMetronomeKeepsThePresetForLater)
{
    Unit source;
    source.au()->dsp().applyTimeSignature(tableIndex("7/8 (3+4)"));
    source.parameter("Sn")->setValue(false);
    source.parameter("Tmp")->setValue(140.0f);
    OVN::XML::Document document;
    ASSERT_TRUE(document.create("preset-part"));
    OVN::XML::Node root;
    ASSERT_TRUE(document.getRoot(root));
    source.unit->writePresetPartXml(root);

    OVN::VLTR::DB::Database rack;
    rack.initialize();
    Unit global({}, &rack);
    ASSERT_EQ(global.au()->dsp().database(), &rack);
    global.parameter("Sn")->setValue(false);
    rack.soundDatabase()->setGlobalMetronome(true);
    ASSERT_TRUE(global.au()->isGlobal());
    global.unit->readPresetPartXml(root);
    EXPECT_FLOAT_EQ(global.au()->dsp().getBPM(), 120.0f);
    EXPECT_FLOAT_EQ(global.floatValue("Tmp"), 120.0f);
    EXPECT_EQ(global.signature().name, "4/4");
    EXPECT_EQ(global.au()->dsp().tableIndex(), tableIndex("7/8 (3+4)"));
    EXPECT_FLOAT_EQ(global.au()->dsp().storedTempo(), 140.0f);

    rack.soundDatabase()->setGlobalMetronome(false);
    global.au()->dsp().restoreStoredTempo();
    EXPECT_FLOAT_EQ(global.au()->dsp().getBPM(), 140.0f);
    EXPECT_EQ(global.signature().name, "7/8 (3+4)");
}

TEST(MetronomUnit, PresetPartChunkRoundTrip)
{
    Unit source;
    source.au()->dsp().applyTimeSignature(tableIndex("5/4 (2+3)"));
    source.parameter("Sn")->setValue(false);
    source.parameter("Tmp")->setValue(75.0f);
    GP::MemoryStream stream;
    openForWriting(stream);
    source.unit->writeExtraChunk(stream);

    rewind(stream);
    Unit old;
    old.parameter("Sn")->setValue(false);
    old.unit->readExtraChunk(stream, 1);
    EXPECT_EQ(old.signature().name, "4/4") << "outer versions below 2 carry no preset part";

    rewind(stream);
    Unit copy;
    copy.parameter("Sn")->setValue(false);
    copy.unit->readExtraChunk(stream, 2);
    EXPECT_FLOAT_EQ(copy.floatValue("Tmp"), 75.0f);
    EXPECT_EQ(copy.signature().name, "5/4 (2+3)");
    EXPECT_EQ(copy.au()->dsp().tableIndex(), tableIndex("5/4 (2+3)"));
}

} // namespace
