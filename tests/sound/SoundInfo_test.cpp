#include "support/ContainerTestSupport.h"

#include "sound/container/core/PropertyList.h"
#include "sound/container/info/SoundInfo.h"
#include "sound/container/info/SoundInfoItem.h"
#include "sound/container/info/SoundInfoRecord.h"
#include "sound/container/info/SoundInfoText.h"
#include "sound/container/info/TypeTaxonomy.h"

#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>

#include <fmt/format.h>

namespace OVN::SOUND {
namespace {

using namespace test;
using Texts = std::set<std::string>;

SoundInfoRecord stored(const SoundInfo& info)
{
    SoundInfoRecord record;
    record.convertFrom(info);
    return record;
}

SoundInfo readBack(const SoundInfoRecord& record)
{
    SoundInfo info;
    record.applyTo(info);
    return info;
}

Bytes recordBytes(const SoundInfoRecord& record)
{
    GP::MemoryStream stream;
    stream.memory().openGrowing(GP::kModeReadWrite, 256, 1.0f);
    record.write(stream);
    return Bytes(stream.memory().data(), stream.memory().data() + stream.memory().position());
}

Status readRecord(SoundInfoRecord& record, Bytes bytes)
{
    GP::MemoryStream stream;
    stream.memory().openBuffer(GP::kModeRead, bytes.data(), bytes.size());
    return record.read(stream);
}

SoundInfo withTree(uint32_t deviceKind, const std::string& type, const std::string& subtype)
{
    SoundInfo info;
    info.deviceKind = deviceKind;
    info.addSubType(type, subtype);
    return info;
}

TEST(TypeTaxonomy, Lookups)
{
    EXPECT_TRUE(TypeTaxonomy::contains(1, "Type", "Piano/Keys"));
    EXPECT_TRUE(TypeTaxonomy::contains(1, "SubType", "Grand Piano"));
    EXPECT_TRUE(TypeTaxonomy::contains(1, "Piano/Keys", "Grand Piano"));
    EXPECT_TRUE(TypeTaxonomy::contains(2, "Type", "Amp Simulator"));
    EXPECT_TRUE(TypeTaxonomy::contains(2, "Mode", "Tempo-synced"));
    EXPECT_FALSE(TypeTaxonomy::contains(2, "Amp Simulator", "x"));
    EXPECT_FALSE(TypeTaxonomy::contains(1, "Type", "piano/keys"));
    EXPECT_FALSE(TypeTaxonomy::contains(3, "Type", "Piano/Keys"));
    std::string type;
    EXPECT_TRUE(TypeTaxonomy::findTypeOfSubType(3, "Rooms", type));
    EXPECT_EQ(type, "Reverb");
    EXPECT_FALSE(TypeTaxonomy::findTypeOfSubType(1, "Rooms", type));
    EXPECT_FALSE(TypeTaxonomy::findTypeOfSubType(0, "Grand Piano", type));
}

TEST(SoundInfoConversion, ClassificationsAreStoredPlainOrAsEscapedPaths)
{
    const struct {
        const char* name;
        SoundInfo info;
        Texts attributes;
    } cases[] = {
        {"instrument words plain", withTree(1, "Piano/Keys", "Grand Piano"), {"Piano/Keys", "Grand Piano"}},
        {"kind 0 escapes", withTree(0, "Piano/Keys", "Grand Piano"), {"\\:Piano/Keys", "\\:Piano/Keys\\:Grand Piano"}},
        {"kind 4 escapes", withTree(4, "Piano/Keys", "Grand Piano"), {"\\:Piano/Keys", "\\:Piano/Keys\\:Grand Piano"}},
        {"effect kind escapes instrument words", withTree(2, "Piano/Keys", "Grand Piano"),
         {"\\:Piano/Keys", "\\:Piano/Keys\\:Grand Piano"}},
        {"kind 3 uses the instrument sets", withTree(3, "Piano/Keys", "Grand Piano"), {"Piano/Keys", "Grand Piano"}},
        {"pairing plays no part", withTree(1, "Bass", "Grand Piano"), {"Bass", "Grand Piano"}},
        {"backslash doubled", withTree(1, "A\\B", "C"), {"\\:A\\\\B", "\\:A\\\\B\\:C"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stored(c.info).attributes, c.attributes) << c.name;

    SoundInfo values = withTree(1, "Bass", "Fingered Bass");
    values.addTypeValue("Bass", "Fingered Bass", "Deep");
    values.addMode("Dry");
    values.addMode("Wobbly");
    values.otherAttributes.insert("\\q");
    values.soundType = 6;
    EXPECT_EQ(stored(values).attributes,
              (Texts{"Bass", "Fingered Bass", "\\:Bass\\:Fingered Bass\\:Deep", "Dry", "\\.Wobbly", "\\q", "SamploraBank"}));
    for (int32_t soundType : {4, 10}) {
        SoundInfo plain;
        plain.soundType = soundType;
        EXPECT_TRUE(stored(plain).attributes.empty()) << soundType;
    }
}

TEST(SoundInfoConversion, ClassificationsReadBack)
{
    SoundInfo kind3 = readBack(stored(withTree(3, "Piano/Keys", "Grand Piano")));
    EXPECT_TRUE(kind3.hasSubType("Piano/Keys", "Grand Piano"));

    SoundInfo moved = readBack(stored(withTree(1, "Bass", "Grand Piano")));
    EXPECT_EQ(moved.typeTree.size(), 2u);
    EXPECT_TRUE(moved.typeTree.at("Bass").empty());
    EXPECT_TRUE(moved.hasSubType("Piano/Keys", "Grand Piano"));

    SoundInfo values = withTree(1, "Bass", "Fingered Bass");
    values.addTypeValue("Bass", "Fingered Bass", "Deep");
    values.addTypeValue("A\\B", "S", "V");
    values.addMode("Wobbly");
    SoundInfo back = readBack(stored(values));
    EXPECT_EQ(back.typeTree, values.typeTree);
    EXPECT_EQ(back.modes, Texts{"Wobbly"});

    SoundInfoRecord record;
    record.deviceType = 1;
    record.attributes = {"\\x", "\\", "Unknown Word", "SamploraInstrument", "samploraPreset", "\\:T\\:S\\:V"};
    back = readBack(record);
    EXPECT_EQ(back.otherAttributes, (Texts{"\\", "\\x"}));
    EXPECT_EQ(back.soundType, 7);
    EXPECT_TRUE(back.typeTree.empty()); // a value without its type and subtype is dropped

    int32_t type = 0;
    EXPECT_TRUE(parseSamplerFileType("SamploraBankMulti", type));
    EXPECT_EQ(type, 5);
    EXPECT_FALSE(parseSamplerFileType("SAMPLORAMulti", type));

    SoundInfoRecord sampler;
    sampler.attributes = {"SamploraMulti", "Organ"};
    back = readBack(sampler);
    EXPECT_TRUE(back.typeTree.count("Organ"));
    EXPECT_EQ(back.soundType, 5);
}

TEST(SoundInfoConversion, SpecialProperties)
{
    SoundInfo info;
    info.tempo = 120.0f;
    info.tempoTenths = 1200;
    info.setDeviceTypeFlags(4);
    info.color = -3;
    info.visibility = 1ull << 40;
    info.properties["\\@tempo"] = "user";
    info.properties["plain"] = "value";
    info.extraProperties["\\@future"] = "kept";
    const SoundInfoRecord record = stored(info);
    EXPECT_EQ(record.deviceType, 3u);
    EXPECT_EQ(record.properties.at("\\@tempo"), "42F00000");
    EXPECT_EQ(record.properties.at("\\@devicetypeflags"), "4");
    EXPECT_EQ(record.properties.at("\\@color"), "-3");
    EXPECT_EQ(record.properties.at("\\@visib"), "1099511627776");
    EXPECT_EQ(record.properties.at("\\@soundtype"), "0");
    EXPECT_EQ(record.properties.at("\\@verl"), "0.0.0");
    EXPECT_EQ(record.properties.at("\\\\@tempo"), "user");
    EXPECT_EQ(record.properties.at("\\@future"), "kept");

    const SoundInfo back = readBack(record);
    EXPECT_EQ(back.tempo, 120.0f);
    EXPECT_EQ(back.tempoTenths, 1200u);
    EXPECT_EQ(back.deviceTypeFlags, 4u);
    EXPECT_EQ(back.deviceKind, 3u);
    EXPECT_EQ(back.color, -3);
    EXPECT_EQ(back.visibility, 1ull << 40);
    EXPECT_EQ(back.properties, info.properties);
    EXPECT_EQ(back.extraProperties, info.extraProperties);

    SoundInfoRecord odd;
    odd.deviceType = 2;
    odd.tempoTenths = 1000;
    odd.properties = {{"\\@devicetypeflags", "1"}, {"\\@tempo", "42F00000"}, {"\\@visib", "12x"},
                      {"\\@color", "nine"}, {"\\@soundtype", "99999999999"}, {"\\", "lone"}, {"\\@verm", "2.0.0"}};
    const SoundInfo oddBack = readBack(odd);
    EXPECT_EQ(oddBack.deviceTypeFlags, 2u);
    EXPECT_EQ(oddBack.deviceKind, 2u);
    EXPECT_EQ(oddBack.tempo, 100.0f); // 120 is more than 0.75 tenths away from 1000 tenths
    EXPECT_EQ(oddBack.tempoTenths, 1000u);
    EXPECT_EQ(oddBack.visibility, 0u);
    EXPECT_EQ(oddBack.color, 0);
    EXPECT_EQ(oddBack.soundType, 0);
    EXPECT_EQ(oddBack.highestWriterVersion.toString(3), "2.0.0");
    EXPECT_EQ(oddBack.extraProperties, (SoundInfo::TextMap{{"\\", "lone"}}));
}

TEST(SoundInfoConversion, TempoBitTextMatchesPython)
{
    const float tempos[] = {120.0f, 98.6f, 0.0f, -0.0f, 1.0e-40f, 333.33f, 65535.5f};
    std::string expected;
    std::string arguments = "tempo";
    for (float tempo : tempos) {
        SoundInfo info;
        info.tempo = tempo;
        expected += stored(info).properties.at("\\@tempo") + "\n";
        arguments += " " + fmt::format("{}", tempo);
    }
    EXPECT_EQ(runPythonDump(Bytes{0}, arguments), expected);
}

TEST(SoundInfoConversion, NumberTexts)
{
    uint32_t hex = 0;
    EXPECT_TRUE(parseHexText32("  0x1F", hex));
    EXPECT_EQ(hex, 0x1Fu);
    EXPECT_TRUE(parseHexText32("-1", hex));
    EXPECT_EQ(hex, 0xFFFFFFFFu);
    EXPECT_TRUE(parseHexText32("123456789ab", hex));
    EXPECT_EQ(hex, 0x456789ABu);
    EXPECT_FALSE(parseHexText32("8000000000000000", hex));
    EXPECT_FALSE(parseHexText32("zz", hex));
    int32_t i = 5;
    EXPECT_TRUE(parseDecimalInt32("-2147483648", i));
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_FALSE(parseDecimalInt32("2147483648", i));
    EXPECT_FALSE(parseDecimalInt32("", i));
    EXPECT_FALSE(parseDecimalInt32(" 1", i));
    uint64_t u = 0;
    EXPECT_TRUE(parseDecimalUInt64("-1", u));
    EXPECT_EQ(u, UINT64_MAX);
    EXPECT_FALSE(parseDecimalUInt64("18446744073709551616", u));
}

TEST(SoundInfoRecord, BinaryFormMatchesPython)
{
    SoundInfo info;
    info.soundName = "Grüße ♫ 𝄞";
    info.author = "A";
    info.setBankPath({"Factory", "Leads"});
    info.numInputs = -1;
    info.numOutputs = 2;
    info.tempoTenths = 1205;
    info.deviceKind = 1;
    info.addType("Organ");
    SoundInfoRecord record = stored(info);
    const Bytes bytes = recordBytes(record);
    const std::string out = runPythonDump(
        bytes, "fields 0 \"u32 u32 u32 text16 text16 text16 text16 text16 u32 u32 u32 u32 u32 u32 u32 u32 u32 text16 "
               "text16 u32 text16 u32 u32\"");
    const std::string expected = "2\n1\n0\n'Grüße ♫ 𝄞'\n'A'\n''\n''\n''\n4294967295\n2\n1205\n0\n0\n0\n1\n1\n2\n"
                                 "'Factory'\n'Leads'\n1\n'Organ'\n0\n7\n";
    ASSERT_GE(out.size(), expected.size());
    EXPECT_EQ(out.substr(0, expected.size()), expected);
}

TEST(SoundInfoRecord, BinaryReadRules)
{
    auto base = [] {
        Bytes b;
        putU32(b, 2);
        putU32(b, 1);
        putU32(b, 0);
        for (int i = 0; i < 5; ++i)
            putText(b, "");
        for (int i = 0; i < 7; ++i)
            putU32(b, 0);
        return b;
    };
    auto tail = [](Bytes& b) {
        putU32(b, 0);
        putU32(b, 0);
        putU32(b, 0);
    };
    // Four items in the first path: three kept.
    Bytes four = base();
    putU32(four, 1);
    putU32(four, 4);
    for (const char* item : {"Vyk", "b", "c", "d"})
        putText(four, item);
    tail(four);
    SoundInfoRecord record;
    ASSERT_EQ(readRecord(record, four).code(), 0u);
    EXPECT_EQ(record.bankPath, (std::vector<std::string>{"Vyk", "b", "c"}));
    EXPECT_EQ(record.deviceType, 1u); // inferred from the bank path

    // Two paths: the second one's items are read and dropped.
    Bytes two = base();
    putU32(two, 2);
    putU32(two, 1);
    putText(two, "a");
    putU32(two, 2);
    putText(two, "x");
    putText(two, "y");
    putU32(two, 2);
    putText(two, "");
    putText(two, "attr");
    putU32(two, 1);
    putText(two, "attr");
    putText(two, "set");
    putU32(two, 3);
    putText(two, "k");
    putText(two, "v");
    putText(two, "k");
    putText(two, "");
    putText(two, "");
    putText(two, "ignored");
    SoundInfoRecord second;
    ASSERT_EQ(readRecord(second, two).code(), 0u);
    EXPECT_EQ(second.bankPath, (std::vector<std::string>{"a"}));
    EXPECT_EQ(second.attributes, (Texts{"attr"}));
    EXPECT_EQ(second.attributeUserSets.at("attr"), "set");
    EXPECT_TRUE(second.properties.empty());

    Bytes none = base();
    putU32(none, 0);
    tail(none);
    SoundInfoRecord zero;
    ASSERT_EQ(readRecord(zero, none).code(), 0u);
    EXPECT_TRUE(zero.bankPath.empty());

    Bytes wrong = base();
    setU32At(wrong, 0, 3);
    EXPECT_EQ(readRecord(zero, wrong).code(), Status::kBadVersion);

    // Damaged counts and cut-off records end the read without allocating for them.
    Bytes huge = base();
    putU32(huge, 0xFFFFFFFF);
    EXPECT_EQ(readRecord(zero, huge).code(), Status::kException);
    Bytes cut = base();
    putU32(cut, 1);
    putU32(cut, 2);
    putText(cut, "only one");
    EXPECT_EQ(readRecord(zero, cut).code(), Status::kException);
}

TEST(SoundInfoRecord, KeyValueForm)
{
    SoundInfoRecord record;
    record.attributes = {"zeta", "alpha"};
    record.setAttributeUserSet("zeta", "mine");
    record.properties = {{"k", "v"}};
    record.bankPath = {"p"};
    PropertyList list;
    record.writeProperties(list);
    std::string text;
    ASSERT_TRUE(list.findText("sound-info-attribute-1", text));
    EXPECT_EQ(text, "alpha");
    ASSERT_TRUE(list.findText("sound-info-attribute-user-set-2", text));
    EXPECT_EQ(text, "mine");
    EXPECT_FALSE(list.findText("sound-info-attribute-user-set-1", text));
    ASSERT_TRUE(list.findText("sound-info-num-inputs", text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(list.at(0), (PropertyList::Pair{"sound-info-sound-info-version", "2"}));

    SoundInfoRecord back;
    back.readProperties(list);
    EXPECT_EQ(back.attributes, record.attributes);
    EXPECT_EQ(back.attributeUserSets, record.attributeUserSets);
    EXPECT_EQ(back.properties, record.properties);
    EXPECT_EQ(back.bankPath, record.bankPath);
    EXPECT_EQ(back.numInputs, -1);
}

TEST(SoundInfo, BankPathAndWriterVersions)
{
    SoundInfo info;
    info.setBankPath({"a", "", "c"});
    EXPECT_EQ(info.bankPath, (std::vector<std::string>{"a"}));
    info.setBankPath({"1", "2", "3", "4", "5"});
    EXPECT_EQ(info.bankPath.size(), 3u);

    SoundInfoItem fresh;
    Bytes bytes = writeTree(fresh);
    SoundInfoItem back;
    ASSERT_EQ(readTree(back, bytes).code(), 0u);
    EXPECT_EQ(back.info().lastWriterVersion.toString(3), "1.7.14");
    EXPECT_EQ(back.info().highestWriterVersion.toString(3), "1.7.14");
    SoundInfo defaults;
    defaults.lastWriterVersion = back.info().lastWriterVersion;
    defaults.highestWriterVersion = back.info().highestWriterVersion;
    SoundInfoRecord a, b;
    a.convertFrom(defaults);
    b.convertFrom(back.info());
    EXPECT_EQ(recordBytes(a), recordBytes(b));
    EXPECT_EQ(writeTree(back), bytes);

    for (const auto& [before, after] : {std::pair{"2.0.0", "2.0.0"}, std::pair{"1.7.13", "1.7.14"}}) {
        SoundInfoItem item;
        item.info().highestWriterVersion = GP::Version::parse(before);
        writeTree(item);
        EXPECT_EQ(item.info().highestWriterVersion.toString(3), after);
    }
}

TEST(SoundInfoItem, DamagedRecordLeavesTheItemUnchanged)
{
    SoundInfoItem item;
    item.info().soundName = "Name";
    Bytes bytes = writeTree(item);
    // The attribute count sits after the fixed fields; make it huge.
    SoundInfoItem probe;
    probe.info().soundName = "Old";
    Bytes bad = bytes;
    setU32At(bad, 88, 7); // record version
    EXPECT_EQ(readTree(probe, bad).code(), Status::kBadVersion);
    EXPECT_EQ(probe.info().soundName, "Old");
    bad = bytes;
    setU32At(bad, 84, 2); // item version
    EXPECT_EQ(readTree(probe, bad).code(), Status::kBadVersion);
    // A cut inside the record.
    bad = Bytes(bytes.begin(), bytes.begin() + 120);
    setU64At(bad, 0, bad.size() + 8);
    EXPECT_NE(readTree(probe, bad).code(), 0u);
    EXPECT_EQ(probe.info().soundName, "Old");
    PropertyList list;
    item.getProperties(list);
    std::string name;
    ASSERT_TRUE(list.findText("sound-info-sound-name", name));
    EXPECT_EQ(name, "Name");
}

} // namespace
} // namespace OVN::SOUND
