#include "sound/info/LegacyVocabulary.h"
#include "sound/info/PresetLocation.h"
#include "sound/info/VTSoundInfo.h"
#include "sound/info/VersionStamp.h"

#include "platform/MemoryStream.h"
#include "platform/xml/Document.h"
#include "support/SoundInfoTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using OVN::PM::PRS::kUndefinedProductCode;
using OVN::PM::PRS::LegacyCategory;
using OVN::PM::PRS::legacyVocabulary;
using OVN::PM::PRS::TextMap;
using OVN::PM::PRS::TextSet;
using OVN::PM::PRS::VTSoundInfo;

namespace {

std::string dataFile(const std::string& name)
{
    std::ifstream in(std::string(VT_TEST_DATA_DIR) + "/soundinfo/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Reads text as the payload of an "info" chunk.
bool readInfo(VTSoundInfo& info, std::string text)
{
    OVN::GP::MemoryStream stream;
    stream.memory().openBuffer(OVN::GP::kModeRead, text.data(), text.size());
    return info.readInfoChunk(stream, static_cast<uint32_t>(text.size()));
}

// The bare XML text writeInfoChunk produces.
std::string writeInfo(const VTSoundInfo& info)
{
    OVN::GP::MemoryStream stream;
    stream.memory().openGrowing(OVN::GP::kModeReadWrite, 256, 1.0f);
    EXPECT_TRUE(info.writeInfoChunk(stream));
    const auto* data = reinterpret_cast<const char*>(stream.memory().data());
    return std::string(data, static_cast<size_t>(stream.memory().position()));
}

std::string writeTemp(const std::string& name, const std::string& text)
{
    static const std::string folder = vt_test::makeSoundInfoTempDir();
    const std::string path = folder + "/" + name;
    vt_test::writeWholeFile(path, text);
    return path;
}

VTSoundInfo fullRecord()
{
    VTSoundInfo info;
    info.setName("Clean Crunch");
    info.setVendor("Vendor & Co");
    info.setAuthor("Author <a@b>");
    info.setComment("Line one\nline two");
    info.setColor("#123456");
    info.setInputs("Guitar");
    info.setOutputs("Stereo");
    info.setBank("Zebra");
    info.addModule("Core Module", false);
    info.addModule("Vintage Amp Pack", true);
    info.setAttribute("RP://Amps", "RP://Mine");
    info.insertAttribute("\xc3\x84ther"); // sorts after every ASCII text
    info.insertAttribute("Effect");
    return info;
}

} // namespace

// ---- the record ----

TEST(SoundInfoRecord, DefaultClearAndEquality)
{
    VTSoundInfo info;
    EXPECT_EQ(info.productCode(), 0x756E6466u);
    EXPECT_EQ(info.firstBank(), "");

    info = fullRecord();
    info.setProductCode(0x66616374);
    VTSoundInfo copy = info;
    EXPECT_EQ(copy, info);
    EXPECT_EQ(copy.productCode(), 0x66616374u);
    copy.setProductCode(kUndefinedProductCode);
    EXPECT_EQ(copy, info) << "the product code takes no part in equality";

    info.clear();
    EXPECT_EQ(info, VTSoundInfo());
    EXPECT_EQ(info.productCode(), 0x66616374u) << "clear keeps the product code";
}

TEST(SoundInfoRecord, AttributeOperations)
{
    VTSoundInfo info;
    EXPECT_FALSE(info.insertAttribute(""));
    EXPECT_TRUE(info.insertAttribute("A"));
    EXPECT_FALSE(info.insertAttribute("A"));

    struct Step {
        const char* text;
        const char* userSet;
        bool changed;
    };
    const Step steps[] = {
        {"", "X", false},   // empty text: nothing
        {"A", "", false},   // held already, no user set
        {"B", "", true},    // new
        {"A", "U", true},   // user set added
        {"A", "U", false},  // same user set again
        {"A", "V", true},   // user set changed
        {"C", "W", true},   // new with user set
    };
    for (const Step& step : steps)
        EXPECT_EQ(info.setAttribute(step.text, step.userSet), step.changed) << step.text << "/" << step.userSet;
    EXPECT_EQ(info.attributes(), (TextSet{"A", "B", "C"}));
    EXPECT_EQ(info.userSet(), (TextMap{{"A", "V"}, {"C", "W"}}));

    EXPECT_TRUE(info.removeAttribute("A"));
    EXPECT_FALSE(info.removeAttribute("A"));
    EXPECT_EQ(info.userSet(), (TextMap{{"C", "W"}}));
}

TEST(SoundInfoRecord, BanksAndModules)
{
    VTSoundInfo info;
    info.setBank("B");
    info.setBank("A");
    EXPECT_EQ(info.banks(), (TextSet{"A"}));
    EXPECT_EQ(info.firstBank(), "A");
    info.setBank("");
    EXPECT_TRUE(info.banks().empty());

    info.addModule("", true);
    info.addModule("M", false);
    info.addModule("C", true);
    EXPECT_EQ(info.modules(), (TextSet{"C", "M"}));
    EXPECT_EQ(info.components(), (TextSet{"C"}));
    info.clearModules();
    EXPECT_TRUE(info.modules().empty());
    EXPECT_TRUE(info.components().empty());

    // Before a rack state document is written its product information starts afresh.
    info.addModule("C", true);
    info.insertAttribute("T");
    info.setProductCode(0x66616374);
    OVN::XML::Document rack;
    OVN::PM::MGR::updateModulesFromRack(info, rack);
    EXPECT_EQ(info.productCode(), kUndefinedProductCode);
    EXPECT_TRUE(info.modules().empty());
    EXPECT_TRUE(info.components().empty());
    EXPECT_EQ(info.attributes(), TextSet{"T"}) << "the rest stays";
}

TEST(SoundInfoRecord, DerivesProductCodeFromComponentNames)
{
    VTSoundInfo info;
    info.addModule("Vellatone 4", true);
    info.addModule("Unknown Product", true);
    info.deriveProductCode();
    EXPECT_EQ(info.productCode(), kUndefinedProductCode);
    info.addModule("Vintage Amp Pack", true);
    info.addModule("Bass Amp Pack", true); // first in set order
    info.deriveProductCode();
    EXPECT_EQ(info.productCode(), 0x61706273u); // 'apbs'
    info.clearModules();
    info.addModule("Factory", true);
    info.deriveProductCode();
    EXPECT_EQ(info.productCode(), 0x61706273u) << "a known product code stays";
}

// ---- writing ----

TEST(SoundInfoXml, WrittenElementEqualsGoldenFileAndIsWellFormed)
{
    const std::string written = writeInfo(fullRecord());
    EXPECT_EQ(written, dataFile("written-golden.xml"));
    const std::string path = writeTemp("soundinfo-written.xml", written);
    EXPECT_EQ(std::system(("xmllint --noout " + vt_test::quoted(path)).c_str()), 0);
}

TEST(SoundInfoXml, NameOnlyRecordWritesPropertiesAlone)
{
    VTSoundInfo info;
    info.setName("Only");
    OVN::XML::Document document;
    ASSERT_TRUE(document.create("soundinfo"));
    OVN::XML::Node root;
    ASSERT_TRUE(document.getRoot(root));
    ASSERT_TRUE(info.writeXml(root));
    EXPECT_EQ(root.attribute("version"), "400");
    OVN::XML::Node child = root;
    ASSERT_TRUE(child.toFirstChildElement());
    EXPECT_EQ(child.name(), "properties");
    EXPECT_FALSE(OVN::XML::Node(child).toNextElement());
    ASSERT_TRUE(child.toFirstChildElement());
    EXPECT_EQ(child.name(), "name");
    EXPECT_EQ(child.text(), "Only");
    EXPECT_FALSE(child.toNextElement());

    OVN::XML::Document other;
    ASSERT_TRUE(other.create("info"));
    ASSERT_TRUE(other.getRoot(root));
    EXPECT_FALSE(info.writeXml(root));
    EXPECT_EQ(root.attribute("version"), "");
}

TEST(SoundInfoXml, WriteAndReadBackKeepsTheRecord)
{
    VTSoundInfo original = fullRecord();
    VTSoundInfo read;
    ASSERT_TRUE(readInfo(read, writeInfo(original)));
    EXPECT_EQ(read, original);
    EXPECT_FALSE(read.legacyModules());

    // A component-only module comes back joined with the components.
    VTSoundInfo componentOnly;
    componentOnly.addModule("X", false);
    componentOnly.addModule("Y", true);
    ASSERT_TRUE(readInfo(read, writeInfo(componentOnly)));
    EXPECT_EQ(read.modules(), (TextSet{"X", "Y"}));
    EXPECT_EQ(read.components(), (TextSet{"Y"}));
}

TEST(SoundInfoXml, LegacyWritersAddTheProductAndTheEffectCategory)
{
    VTSoundInfo info;
    info.setName("N");
    const VTSoundInfo before = info;
    OVN::XML::Document document;
    ASSERT_TRUE(document.create("other"));
    OVN::XML::Node root;
    ASSERT_TRUE(document.getRoot(root));
    EXPECT_FALSE(info.writeXmlForLegacy(root));
    EXPECT_EQ(info.modules(), (TextSet{"Vellatone 4"}));
    EXPECT_EQ(info.components(), (TextSet{"Vellatone 4"}));
    EXPECT_EQ(info.attributes(), (TextSet{"Effect"}));
    EXPECT_FALSE(info == before);

    const VTSoundInfo once = info;
    ASSERT_TRUE(document.create("soundinfo"));
    ASSERT_TRUE(document.getRoot(root));
    EXPECT_TRUE(info.writeXmlForLegacy(root));
    EXPECT_EQ(info, once) << "a second write adds nothing";

    // The "info" chunk also names the product of a known product code.
    OVN::GP::MemoryStream stream;
    stream.memory().openGrowing(OVN::GP::kModeReadWrite, 256, 1.0f);
    info.setProductCode(0x7A7A7A7A); // 'zzzz' is no content code
    EXPECT_TRUE(info.writeLegacyInfo(stream));
    EXPECT_EQ(info, once);
    info.setProductCode(0x73667276); // 'sfrv'
    EXPECT_TRUE(info.writeLegacyInfo(stream));
    EXPECT_EQ(info.components(), (TextSet{"Studio Reverb Pack", "Vellatone 4"}));
    EXPECT_EQ(info.modules(), (TextSet{"Studio Reverb Pack", "Vellatone 4"}));
}

TEST(SoundInfoXml, VersionStamp)
{
    std::tm time{};
    time.tm_year = 2020 - 1900;
    time.tm_mon = 5;
    time.tm_mday = 3;
    time.tm_wday = 3;
    time.tm_hour = 7;
    time.tm_min = 8;
    time.tm_sec = 9;
    // The C library's own fixed layout, without its line break.
    std::string reference = std::asctime(&time);
    reference.pop_back();
    EXPECT_EQ(OVN::PM::PRS::formatVersionTime(time), reference);
    EXPECT_EQ(reference, "Wed Jun  3 07:08:09 2020");

    OVN::XML::Document document;
    ASSERT_TRUE(document.create("state"));
    OVN::XML::Node root;
    ASSERT_TRUE(document.getRoot(root));
    OVN::PM::PRS::writeVersionStamp(root, 7, 0, 2, 4294967295u);
    EXPECT_EQ(root.attribute("major-version"), "7");
    EXPECT_EQ(root.attribute("minor-version"), "0");
    EXPECT_EQ(root.attribute("micro-version"), "2");
    EXPECT_EQ(root.attribute("build-number"), "4294967295");
    const std::string stamp = root.attribute("time");
    ASSERT_EQ(stamp.size(), 24u) << stamp;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(stamp.substr(20), std::to_string(local.tm_year + 1900));
}

// ---- reading the "soundinfo" layout ----

TEST(SoundInfoXml, ReadsTheCurrentLayout)
{
    VTSoundInfo info;
    info.setProductCode(0x61706d64);
    ASSERT_TRUE(readInfo(info, dataFile("soundinfo-v400.xml")));
    EXPECT_EQ(info.name(), "Clean Crunch");
    EXPECT_EQ(info.vendor(), "Vendor & Co");
    EXPECT_EQ(info.author(), "Author");
    EXPECT_EQ(info.comment(), "Line one\nline two");
    EXPECT_EQ(info.color(), "#123456");
    EXPECT_EQ(info.inputs(), "Guitar");
    EXPECT_EQ(info.outputs(), "Stereo");
    EXPECT_EQ(info.banks(), (TextSet{"Bank A", "Bank From Properties"}));
    EXPECT_EQ(info.components(), (TextSet{"Studio Reverb Pack", "Vintage Amp Pack"}));
    EXPECT_EQ(info.modules(), (TextSet{"Core Module", "Studio Reverb Pack", "Vintage Amp Pack"}));
    EXPECT_EQ(info.attributes(), (TextSet{"Effect", "RP://Amps", "RP://Clean"}));
    EXPECT_EQ(info.userSet(), (TextMap{{"RP://Amps", "RP://Mine"}}));
    EXPECT_FALSE(info.legacyModules());
    EXPECT_EQ(info.productCode(), 0x61706d64u) << "reading keeps the product code";
}

TEST(SoundInfoXml, VersionsAndForeignChildren)
{
    const std::string base = dataFile("soundinfo-v400.xml");
    const std::string noModules = replaced(base, "<modules><module>Core Module</module><module></module></modules>", "");
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        bool legacyModules;
        TextSet components;
        TextSet modules;
    };
    const TextSet both = {"Studio Reverb Pack", "Vintage Amp Pack"};
    const TextSet withCore = {"Core Module", "Studio Reverb Pack", "Vintage Amp Pack"};
    const Case cases[] = {
        {"401", replaced(base, "\"400\"", "\"401\""), false, false, {}, {}},
        {"missing version", replaced(base, " version=\"400\"", ""), true, false, {}, withCore},
        {"not a number", replaced(base, "\"400\"", "\"new\""), true, false, {}, withCore},
        {"321, no modules", replaced(noModules, "\"400\"", "\"321\""), true, true, {}, both},
        {"322, no modules", replaced(noModules, "\"400\"", "\"322\""), true, false, both, both},
        {"321 with modules", replaced(base, "\"400\"", "\"321\""), true, false, {}, withCore},
        {"foreign child of banks", replaced(base, "<bank>Bank A</bank>", "<banc>Bank A</banc>"), false, false, {}, {}},
        {"foreign child of components", replaced(base, "<component>Vintage", "<module>Vintage"), false, false, {}, {}},
        {"foreign child of modules", replaced(base, "<module>Core", "<component>Core"), false, false, {}, {}},
        {"foreign child of attributes", replaced(base, "<attribute/>", "<value/>"), false, false, {}, {}},
        {"another root", replaced(replaced(base, "<soundinfo ", "<soundInfo "), "</soundinfo>", "</soundInfo>"), false, false, {}, {}},
    };
    for (const Case& c : cases) {
        VTSoundInfo info;
        EXPECT_EQ(readInfo(info, c.text), c.ok) << c.what;
        if (!c.ok)
            continue;
        EXPECT_EQ(info.legacyModules(), c.legacyModules) << c.what;
        EXPECT_EQ(info.components(), c.components) << c.what;
        EXPECT_EQ(info.modules(), c.modules) << c.what;
    }
}

TEST(SoundInfoXml, ComponentTextsAreTakenAsTheyAre)
{
    VTSoundInfo info;
    ASSERT_TRUE(readInfo(info, "<soundinfo version=\"322\"><components><component/><component>C</component></components></soundinfo>"));
    EXPECT_EQ(info.components(), (TextSet{"", "C"}));
    EXPECT_EQ(info.modules(), (TextSet{"", "C"}));
}

TEST(SoundInfoXml, RefusesWhatIsNotXml)
{
    VTSoundInfo info;
    EXPECT_FALSE(readInfo(info, ""));
    EXPECT_FALSE(readInfo(info, "<soundinfo"));
    EXPECT_FALSE(readInfo(info, "not xml"));

    // Fewer bytes than the size says.
    std::string text = "<soundinfo/>";
    OVN::GP::MemoryStream stream;
    stream.memory().openBuffer(OVN::GP::kModeRead, text.data(), text.size());
    EXPECT_FALSE(info.readInfoChunk(stream, 100));
    // A stream already in its error state.
    stream.memory().openBuffer(OVN::GP::kModeRead, text.data(), text.size());
    stream.memory().setState(OVN::GP::kStateError);
    EXPECT_FALSE(info.readInfoChunk(stream, static_cast<uint32_t>(text.size())));
}

// ---- reading the oldest layout ----

TEST(SoundInfoXml, ReadsTheOldestLayoutOfAnInstrument)
{
    VTSoundInfo info;
    ASSERT_TRUE(readInfo(info, dataFile("oldest-layout.xml")));
    EXPECT_EQ(info.name(), "Old Lead");
    EXPECT_EQ(info.author(), "A. Author");
    EXPECT_EQ(info.vendor(), "Old Vendor");
    EXPECT_EQ(info.banks(), (TextSet{"Old Bank"}));
    EXPECT_EQ(info.comment(), "Old comment");
    EXPECT_EQ(info.color(), "#ff8800");
    EXPECT_EQ(info.inputs(), "");
    EXPECT_EQ(info.outputs(), "s");
    EXPECT_EQ(info.modules(), (TextSet{"Old Synth Engine", "Vintage Amp Pack"}));
    EXPECT_EQ(info.components(), (TextSet{"Old Synth Engine", "Vintage Amp Pack"}));
    EXPECT_EQ(info.attributes(), (TextSet{"Analog", "Bass", "Fat", "Instrument", "Pad", "RP://Synths",
                                          "Rock", "Synth Lead", "Techno/Electro"}));
    EXPECT_EQ(info.userSet(), (TextMap{{"RP://Synths", "Mine"}}));
    EXPECT_TRUE(info.legacyModules());
}

TEST(SoundInfoXml, OldestLayoutVariants)
{
    const std::string base = dataFile("oldest-layout.xml");
    const std::string effect = replaced(base, "<DeviceType A=\"Instrument\"/>", "<DeviceType A=\"Effect\"/>");
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        TextSet attributes;
    };
    const TextSet common = {"RP://Synths", "Rock", "Techno/Electro"};
    auto with = [&common](TextSet extra) {
        extra.insert(common.begin(), common.end());
        return extra;
    };
    const Case cases[] = {
        {"effect", effect, true,
         with({"Acoustic Piano", "Delay", "Effect", "Lead", "Long", "Tempo-synced"})},
        {"no device type value", replaced(base, "<DeviceType A=\"Instrument\"/>", "<DeviceType/>"), true,
         with({"Analog", "Bass", "Fat", "Pad", "Synth Lead"})},
        {"synth with pad", replaced(base, "A=\"Lead\" B=\"Pad\"", "A=\"Pad\""), true,
         with({"Analog", "Bass", "Fat", "Instrument", "Synth Pad"})},
        {"synth alone", replaced(base, "A=\"Lead\" B=\"Pad\"", "A=\"Slow Attack\""), true,
         with({"Analog", "Bass", "Fat", "Instrument", "Slow Attack", "Synth Misc"})},
        {"no synth", replaced(base, "A=\"Synth\" B=\"Bass\"", "A=\"Bass\""), true,
         with({"Analog", "Bass", "Fat", "Instrument", "Lead", "Pad"})},
        {"missing doc_version", replaced(base, " doc_version=\"306\"", ""), true,
         with({"Analog", "Bass", "Fat", "Instrument", "Pad", "Synth Lead"})},
        {"doc_version 307", replaced(base, "\"306\"", "\"307\""), false, {}},
        {"type before instrument",
         replaced(replaced(replaced(base, "<Instrument ", "<Tmp "), "<Type ", "<Instrument "), "<Tmp ", "<Type "),
         false, {}},
        {"no genre", replaced(base, "<Genre A=\"Techno/Electro\" B=\"\" C=\"Rock\"/>", ""), false, {}},
        {"colour misnamed", replaced(base, "<Color ", "<Colour "), false, {}},
        {"no output count", replaced(base, " NumOutputs=\"2\"", ""), false, {}},
        {"no plug-ins", replaced(base, "<Plugins>", "<Plugs>"), false, {}},
        {"no info", replaced(replaced(base, "<info>", "<infos>"), "<info>", "<infos>"), false, {}},
        {"first child not commonAttr", replaced(base, "<commonAttr>", "<Common>"), false, {}},
        {"foreign child of second info", replaced(base, "<attribute><value></value><user-set>Dropped</user-set></attribute>", "<other/>"), false, {}},
    };
    for (const Case& c : cases) {
        VTSoundInfo info;
        EXPECT_EQ(readInfo(info, c.text), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(info.attributes(), c.attributes) << c.what;
        }
    }
}

// ---- the legacy vocabulary ----

TEST(LegacyVocabulary, SetsHoldTheirTexts)
{
    OVN::PM::PRS::fillLegacyVocabulary();
    const auto& v = legacyVocabulary();
    const std::pair<const TextSet*, size_t> counts[] = {
        {&v.instrumentCategories, 18}, {&v.effectCategories, 20},   {&v.instrumentTypes, 19},
        {&v.effectTypes, 20},          {&v.instrumentTimbres, 19},  {&v.effectTimbres, 19},
        {&v.instrumentArticulations, 19}, {&v.effectArticulations, 15}, {&v.genres, 18},
    };
    size_t total = 0;
    for (const auto& [set, count] : counts) {
        EXPECT_EQ(set->size(), count);
        total += set->size();
    }
    EXPECT_EQ(total, 167u);
    OVN::PM::PRS::fillLegacyVocabulary();
    EXPECT_EQ(v.genres.size(), 18u);

    EXPECT_TRUE(v.set(LegacyCategory::Articulation, true).count("Lead"));
    EXPECT_TRUE(v.set(LegacyCategory::Articulation, false).count("Lead"));
    EXPECT_FALSE(v.set(LegacyCategory::Instrument, true).count("Lead"));
    EXPECT_TRUE(v.set(LegacyCategory::Type, false).count("Channel strip"));
    EXPECT_FALSE(v.set(LegacyCategory::Type, false).count("channel strip"));
    EXPECT_TRUE(v.set(LegacyCategory::Instrument, true).count("Synth"));
    EXPECT_FALSE(v.set(LegacyCategory::Instrument, false).count("Synth"));
    EXPECT_EQ(&v.set(LegacyCategory::Genre, true), &v.set(LegacyCategory::Genre, false));
    for (const char* derived : {"Synth Lead", "Synth Pad", "Synth Misc"})
        for (bool instrument : {true, false})
            for (auto category : {LegacyCategory::Instrument, LegacyCategory::Type, LegacyCategory::Timbre,
                                  LegacyCategory::Articulation, LegacyCategory::Genre})
                EXPECT_FALSE(v.set(category, instrument).count(derived));
}
