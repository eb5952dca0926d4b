// The rack document of a sound: "vt-rack" written beside "sound-database" (checked with
// xmllint) and read back into another rack as the same units; the same-layout restore with
// one undoable snapshot per unit; preset loads against host session restores; the older
// binary rack block in its versions; damaged blocks refused with the rack unchanged; the
// sound settings.

#include "RackDocumentFixture.h"

#include "engine/document/ComponentSnapshot.h"
#include "engine/document/RackDocument.h"
#include "platform/registry/Registry.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vt_doc;
using ComponentSnapshotTest = XmlSuite;
using RackDocumentBinary = XmlSuite;
using RackDocumentLoopStation = XmlSuite;
using RackDocumentRead = XmlSuite;
using SoundSettings = XmlSuite;

// The whole sound of a root as an XML document with root element "sound".
std::unique_ptr<OVN::XML::Document> writeSound(DocRoot& root)
{
    auto document = std::make_unique<OVN::XML::Document>();
    EXPECT_TRUE(document->create("sound"));
    Node parent;
    document->getRoot(parent);
    root.writeXml(parent);
    return document;
}

void loadSound(DocRoot& root, OVN::XML::Document& document, bool sessionRestore)
{
    Node parent;
    ASSERT_TRUE(document.getRoot(parent));
    root.setReadingStateChunk(sessionRestore);
    root.loadXml(parent, sessionRestore);
    root.setReadingStateChunk(false);
}

std::string runTool(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "popen failed";
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    const int status = ::pclose(pipe);
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return status == 0 ? output : "failed: " + output;
}

// A rack with the fixed units and Drive, Delay, Drive with distinct values.
struct Racks : XmlSuite {
    void SetUp() override
    {
        source.addFixedUnits();
        source.addMovable(kDriveType, 0.25f, 3);
        source.addMovable(kDelayType, 0.5f, 7);
        source.addMovable(kDriveType, 0.75f, 11);
        target.addFixedUnits();
    }
    DocRoot source{true};
    DocRoot target{true};
};

TEST_F(Racks, WrittenDocumentIsWellFormedAndOrdered)
{
    auto document = writeSound(source);
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "rack-document.xml";
    ASSERT_TRUE(document->writeFile(file.u16string()));

    EXPECT_EQ(runTool("xmllint --noout '" + file.string() + "'"), "");
    const std::vector<std::pair<std::string, std::string>> queries = {
        {"name(/sound/*[1])", "sound-database"},
        {"name(/sound/*[2])", "vt-rack"},
        {"string(/sound/vt-rack/@version)", "1"},
        {"string(/sound/vt-rack/fix-components/@num-items)", "6"},
        {"count(/sound/vt-rack/fix-components/fix-component)", "6"},
        {"string(/sound/vt-rack/fix-components/fix-component[2]/@id)", "100"},
        {"string(/sound/vt-rack/fix-components/fix-component[2]/@name)", "Input Output"},
        {"name(/sound/vt-rack/fix-components/fix-component[1]/*[1])", "complete"},
        {"name(/sound/vt-rack/fix-components/fix-component[1]/*[2])", "preset-part"},
        {"string(/sound/vt-rack/fix-components/fix-component[1]/complete/component/@id)", "6000"},
        {"count(/sound/vt-rack/non-fix-components/component)", "3"},
        {"string(/sound/vt-rack/non-fix-components/component[2]/@id)", "2000"},
        {"string(/sound/vt-rack/non-fix-components/component[3]/@name)", "Drive"},
    };
    for (const auto& [query, expected] : queries)
        EXPECT_EQ(runTool("xmllint --xpath '" + query + "' '" + file.string() + "'"), expected) << query;
}

TEST_F(Racks, ReadBackGivesTheSameUnits)
{
    target.addMovable(kReverbType, 0.1f);
    auto document = writeSound(source);
    loadSound(target, *document, false);

    ASSERT_EQ(target.movableTypes(), source.movableTypes());
    const std::vector<DocUnit*> expected = source.movable();
    const std::vector<DocUnit*> read = target.movable();
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i]->gain(), expected[i]->gain()) << i;
        EXPECT_EQ(read[i]->steps(), expected[i]->steps()) << i;
        EXPECT_TRUE(read[i]->uuid() == expected[i]->uuid()) << i;
        EXPECT_EQ(read[i]->parentContainer(), &target.rack());
    }
    // Inserted in front of the preset-volume unit, the fixed units' order kept.
    EXPECT_EQ(read.back()->next(), target.fixedUnit(kPresetVolumeType));
    EXPECT_EQ(target.rack().rebuildCount(), 1);

    // The rebuild is one undoable step: undo brings back the unit that was there.
    ASSERT_TRUE(target.buffer()->canUndo());
    EXPECT_EQ(target.buffer()->undoLabel(), "Load");
    target.buffer()->undo();
    EXPECT_EQ(target.movableTypes(), std::vector<int32_t>{kReverbType});
}

TEST_F(Racks, SameLayoutOverwritesInPlaceAndUndoesInOneStep)
{
    std::vector<DocUnit*> before = {target.addMovable(kDriveType, 0.9f, 1), target.addMovable(kDelayType, 0.8f, 2),
                                    target.addMovable(kDriveType, 0.7f, 4)};
    target.fixedUnit(kMetronomeType)->setGain(0.3f);
    source.fixedUnit(kMetronomeType)->setGain(0.6f);
    const int rebuilds = target.rack().rebuildCount();
    target.rack().takeRackChanged();

    auto document = writeSound(source);
    loadSound(target, *document, false);

    EXPECT_EQ(target.movable(), before); // nothing created or removed
    EXPECT_EQ(target.rack().rebuildCount(), rebuilds);
    EXPECT_TRUE(target.rack().takeRackChanged());
    EXPECT_EQ(before[0]->gain(), 0.25f);
    EXPECT_EQ(before[1]->steps(), 7);
    EXPECT_EQ(before[2]->gain(), 0.75f);
    EXPECT_FLOAT_EQ(target.fixedUnit(kMetronomeType)->gain(), 0.6f);

    ASSERT_TRUE(target.buffer()->undo());
    EXPECT_EQ(target.movable(), before);
    EXPECT_EQ(before[0]->gain(), 0.9f);
    EXPECT_EQ(before[1]->steps(), 2);
    EXPECT_EQ(before[2]->steps(), 4);
    EXPECT_FLOAT_EQ(target.fixedUnit(kMetronomeType)->gain(), 0.3f);

    ASSERT_TRUE(target.buffer()->redo());
    EXPECT_EQ(before[2]->gain(), 0.75f);
    EXPECT_FLOAT_EQ(target.fixedUnit(kMetronomeType)->gain(), 0.6f);
}

// Any other layout is rebuilt: new units of the document's types.
TEST_F(Racks, OtherLayoutsAreRebuilt)
{
    const std::vector<std::vector<int32_t>> layouts = {
        {kDelayType, kDriveType, kDriveType}, // same types, other order
        {kDriveType, kDelayType, kDriveType, kDriveType}, // one more
        {kDriveType, kDelayType}, // one fewer
        {}, // empty rack
    };
    for (const std::vector<int32_t>& layout : layouts) {
        DocRoot rack(true);
        rack.addFixedUnits();
        std::vector<DocUnit*> old;
        for (int32_t type : layout)
            old.push_back(rack.addMovable(type, 0.0f));
        auto document = writeSound(source);
        loadSound(rack, *document, false);
        ASSERT_EQ(rack.movableTypes(), source.movableTypes()) << layout.size();
        for (DocUnit* unit : rack.movable())
            EXPECT_EQ(std::find(old.begin(), old.end(), unit), old.end());
        EXPECT_EQ(rack.movable()[1]->steps(), 7);
    }
}

// A preset load leaves the input/output unit, the global effects and the tape decks alone and
// gives the fixed units with a preset part only that part; a session restore of the same
// document replaces them.
TEST_F(Racks, PresetLoadKeepsSessionStateOfFixedUnits)
{
    for (int32_t type : {kInOutType, kGlobalFxType, kTapeDeck1Type, kPresetVolumeType}) {
        source.fixedUnit(type)->setSteps(9);
        source.fixedUnit(type)->setGain(0.125f);
    }
    auto document = writeSound(source);

    loadSound(target, *document, false);
    EXPECT_EQ(target.fixedUnit(kInOutType)->steps(), 0);
    EXPECT_EQ(target.fixedUnit(kGlobalFxType)->steps(), 0);
    EXPECT_EQ(target.fixedUnit(kTapeDeck1Type)->steps(), 0);
    EXPECT_EQ(target.fixedUnit(kTapeDeck1Type)->gain(), 0.125f); // its preset part
    EXPECT_EQ(target.fixedUnit(kPresetVolumeType)->gain(), 0.125f);
    EXPECT_EQ(target.fixedUnit(kInOutType)->presetPartReads, 0);
    EXPECT_EQ(target.fixedUnit(kRemotePanelType)->fullReads, 1); // the remote panel follows the preset

    loadSound(target, *document, true);
    for (int32_t type : {kInOutType, kGlobalFxType, kTapeDeck1Type, kPresetVolumeType})
        EXPECT_EQ(target.fixedUnit(type)->steps(), 9) << type;
}

TEST_F(Racks, SessionRestoreGivesStatelessFixedUnitsTheirStoredIdentity)
{
    for (DocRoot* root : {&source, &target}) {
        DocUnit* analyser = root->create(kAmpAnalyserType);
        root->rack().append(analyser, true);
    }
    const OVN::VLTR::Guid stored = source.fixedUnit(kAmpAnalyserType)->uuid();
    const OVN::VLTR::Guid own = target.fixedUnit(kAmpAnalyserType)->uuid();
    ASSERT_NE(stored, own);
    auto document = writeSound(source);

    // A preset load leaves it alone; a session restore gives it the stored identity only, so
    // that the restored session writes what it was given.
    loadSound(target, *document, false);
    EXPECT_EQ(target.fixedUnit(kAmpAnalyserType)->uuid(), own);
    EXPECT_EQ(target.fixedUnit(kAmpAnalyserType)->fullReads, 0);
    loadSound(target, *document, true);
    EXPECT_EQ(target.fixedUnit(kAmpAnalyserType)->uuid(), stored);
    EXPECT_EQ(target.fixedUnit(kAmpAnalyserType)->fullReads, 0);
    EXPECT_EQ(target.fixedUnit(kAmpAnalyserType)->presetPartReads, 0);
}

TEST_F(Racks, StereoInputSwitchesNewUnitsOnPresetLoadOnly)
{
    source.addMovable(kMonoType, 0.5f);
    auto document = writeSound(source);
    for (bool session : {false, true}) {
        DocRoot rack(true);
        rack.addFixedUnits();
        rack.setStereoInput(true);
        ASSERT_TRUE(rack.rack().isStereoInput());
        loadSound(rack, *document, session);
        const std::vector<DocUnit*> units = rack.movable();
        ASSERT_EQ(units.size(), 4u);
        for (DocUnit* unit : units) {
            const bool expected = !session && unit->typeId() != kMonoType;
            EXPECT_EQ(unit->stereo, expected) << session << " " << unit->typeId();
        }
    }
}

TEST_F(RackDocumentLoopStation, WrittenTwiceAndNeverDuplicated)
{
    DocRoot source(true);
    source.addFixedUnits(true);
    source.addMovable(kDelayType, 0.5f);
    auto document = writeSound(source);
    Node parent;
    document->getRoot(parent);
    int fixedLoops = 0, movableLoops = 0;
    Node rack = parent;
    ASSERT_TRUE(rack.toFirstChildElement() && rack.toNextElement() && rack.hasName("vt-rack"));
    Node section = rack;
    ASSERT_TRUE(section.toFirstChildElement());
    do {
        Node entry = section;
        if (!entry.toFirstChildElement())
            continue;
        do {
            if (entry.attribute("id") == "53000")
                ++(section.hasName("fix-components") ? fixedLoops : movableLoops);
        } while (entry.toNextElement());
    } while (section.toNextElement());
    EXPECT_EQ(fixedLoops, 1);
    EXPECT_EQ(movableLoops, 1);

    DocRoot target(true);
    target.addFixedUnits(true);
    loadSound(target, *document, false);
    int loops = 0;
    for (COMP::Component* unit = target.rack().first(); unit != nullptr; unit = unit->next())
        loops += unit->typeId() == kLoopStationType;
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(target.movableTypes(), std::vector<int32_t>{kDelayType});
    EXPECT_EQ(target.fixedUnit(kLoopStationType)->next(), target.fixedUnit(kPresetVolumeType));
}

TEST_F(RackDocumentRead, NothingBeforeTheFixedUnitsOrWithoutARack)
{
    DocRoot source(true);
    source.addFixedUnits();
    source.addMovable(kDriveType, 0.5f);
    auto document = writeSound(source);

    DocRoot bare(true); // no fixed units yet
    loadSound(bare, *document, true);
    EXPECT_EQ(bare.rack().first(), nullptr);

    // No "vt-rack": the movable units stay; a session restore still runs the complete pass
    // over whatever "fix-components" the parent holds.
    DocRoot rack(true);
    rack.addFixedUnits();
    DocUnit* kept = rack.addMovable(kReverbType, 0.5f);
    OVN::XML::Document empty;
    empty.create("sound");
    loadSound(rack, empty, true);
    EXPECT_EQ(rack.movable(), std::vector<DocUnit*>{kept});
}

TEST_F(RackDocumentRead, UnknownAndUnnumberedUnitsAreSkipped)
{
    DocRoot source(true);
    source.addFixedUnits();
    source.addMovable(kDriveType, 0.5f);
    source.addMovable(kDelayType, 0.5f);
    auto document = writeSound(source);
    Node parent;
    document->getRoot(parent);
    Node movable = parent;
    movable.toFirstChildElement();
    movable.toNextElement();
    movable.toFirstChildElement();
    while (!movable.hasName("non-fix-components"))
        movable.toNextElement();
    Node unit = movable;
    unit.toFirstChildElement();
    unit.setAttribute("id", "777777"); // no such type
    Node extra;
    movable.appendChild("component", nullptr, &extra); // no "id"

    DocRoot target(true);
    target.addFixedUnits();
    loadSound(target, *document, false);
    EXPECT_EQ(target.movableTypes(), std::vector<int32_t>{kDelayType});
}

TEST_F(ComponentSnapshotTest, ExecutingTwiceRestoresTheFirstState)
{
    DocRoot root(false);
    root.addFixedUnits();
    DocUnit* unit = root.addMovable(kDriveType, 0.25f, 5);
    OVN::VLTR::DB::ComponentSnapshot snapshot(unit);
    EXPECT_EQ(snapshot.label(), "Component Snapshot");
    EXPECT_FALSE(snapshot.holdsState());
    EXPECT_TRUE(snapshot.execute(true, 0));
    EXPECT_TRUE(snapshot.holdsState());
    unit->setGain(0.5f);
    unit->setSteps(6);
    EXPECT_TRUE(snapshot.execute(false, 1)); // undo
    EXPECT_EQ(unit->gain(), 0.25f);
    EXPECT_EQ(unit->steps(), 5);
    EXPECT_TRUE(snapshot.execute(true, 2)); // redo
    EXPECT_EQ(unit->gain(), 0.5f);
    EXPECT_TRUE(snapshot.discard());
    EXPECT_FALSE(snapshot.holdsState());
}

// ---- older binary form ----

struct BinaryCase {
    int32_t version;
    const char* name;
};

TEST_F(RackDocumentBinary, VersionsReadTheirHeadAndRebuild)
{
    // Version 2 has neither marker nor name, version 6 the UTF-16 name, 7 the UTF-8 one; a
    // misread head would shift every unit block after it.
    for (const BinaryCase& c : {BinaryCase{2, ""}, BinaryCase{5, "Lead"}, BinaryCase{6, "Lead \xC3\xA9t\xC3\xA9"},
                                BinaryCase{7, "Lead \xC3\xA9t\xC3\xA9"}}) {
        DocRoot source(false);
        source.addFixedUnits();
        source.addMovable(kDriveType, 0.25f, 3);
        source.addMovable(kDelayType, 0.5f, 7);
        const std::vector<uint8_t> bytes = rackBlockBytes(source, c.version, c.name);

        DocRoot target(true);
        target.addFixedUnits();
        target.addMovable(kReverbType, 0.1f);
        ASSERT_TRUE(readRackBlock(target, bytes)) << c.version;
        ASSERT_EQ(target.movableTypes(), source.movableTypes()) << c.version;
        EXPECT_EQ(target.movable()[0]->steps(), 3) << c.version;
        EXPECT_EQ(target.movable()[1]->gain(), 0.5f) << c.version;
        EXPECT_TRUE(target.movable()[1]->uuid() == source.movable()[1]->uuid());
        EXPECT_EQ(target.buffer()->undoLabel(), "Load");
    }
}

TEST_F(RackDocumentBinary, SameLayoutOverwritesInPlace)
{
    DocRoot source(false);
    source.addFixedUnits();
    source.addMovable(kDriveType, 0.25f, 3);
    source.addMovable(kDelayType, 0.5f, 7);
    const std::vector<uint8_t> bytes = rackBlockBytes(source, 7, "Clean");

    DocRoot target(true);
    target.addFixedUnits();
    std::vector<DocUnit*> units = {target.addMovable(kDriveType, 0.9f, 1), target.addMovable(kDelayType, 0.8f, 2)};
    ASSERT_TRUE(readRackBlock(target, bytes));
    EXPECT_EQ(target.movable(), units);
    EXPECT_EQ(units[0]->steps(), 3);
    EXPECT_EQ(units[1]->gain(), 0.5f);
    EXPECT_TRUE(target.rack().takeRackChanged());
    ASSERT_TRUE(target.buffer()->undo());
    EXPECT_EQ(units[0]->steps(), 1);
    EXPECT_EQ(units[1]->gain(), 0.8f);
}

// The same number of units in another order: the type check reads every block, and the
// rebuild then starts again from the first one.
TEST_F(RackDocumentBinary, OtherOrderIsRebuiltFromTheFirstBlock)
{
    DocRoot source(false);
    source.addFixedUnits();
    source.addMovable(kDriveType, 0.25f, 3);
    source.addMovable(kDelayType, 0.5f, 7);
    DocRoot target(true);
    target.addFixedUnits();
    std::vector<DocUnit*> old = {target.addMovable(kDriveType, 0.9f, 1), target.addMovable(kReverbType, 0.8f, 2)};
    ASSERT_TRUE(readRackBlock(target, rackBlockBytes(source, 7, "Clean")));
    ASSERT_EQ(target.movableTypes(), source.movableTypes());
    EXPECT_NE(target.movable()[0], old[0]);
    EXPECT_EQ(target.movable()[0]->steps(), 3);
    EXPECT_EQ(target.movable()[1]->steps(), 7);
}

TEST_F(RackDocumentBinary, NegativeLoadMarkerLeavesTheRack)
{
    DocRoot source(false);
    source.addFixedUnits();
    source.addMovable(kDriveType, 0.25f);
    DocRoot target(true);
    target.addFixedUnits();
    DocUnit* kept = target.addMovable(kReverbType, 0.1f);
    EXPECT_TRUE(readRackBlock(target, rackBlockBytes(source, 7, "x", -1)));
    EXPECT_EQ(target.movable(), std::vector<DocUnit*>{kept});
}

// Damaged blocks are refused before anything changes.
TEST_F(RackDocumentBinary, DamagedBlocksAreRefusedWithNothingLost)
{
    DocRoot source(false);
    source.addFixedUnits();
    source.addMovable(kDriveType, 0.25f, 3);
    source.addMovable(kDelayType, 0.5f, 7);
    const std::vector<uint8_t> good = rackBlockBytes(source, 7, "Clean");
    // The unit count field follows the name field and the remote panel's block.
    const size_t nameEnd = 20 + 4 + 4 + 5;
    uint32_t panelEnd = 0;
    std::memcpy(&panelEnd, good.data() + nameEnd + 16, 4);
    const size_t countAt = panelEnd;
    ASSERT_EQ(good[countAt], 2u);

    std::vector<std::vector<uint8_t>> damaged;
    damaged.emplace_back(good.begin(), good.begin() + static_cast<long>(good.size() / 2)); // cut short
    damaged.push_back(good);
    damaged.back()[countAt] = 0xFF; // 255 units
    damaged.back()[countAt + 3] = 0x7F; // and then some
    damaged.push_back(good);
    damaged.back()[countAt + 3] = 0x80; // negative count
    damaged.push_back(good);
    damaged.back()[countAt + 4] ^= 0xFF; // first unit block's magic
    damaged.push_back(good);
    damaged.back()[0] ^= 0x01; // rack block magic

    for (size_t i = 0; i < damaged.size(); ++i) {
        DocRoot target(true);
        target.addFixedUnits();
        DocUnit* kept = target.addMovable(kReverbType, 0.1f, 4);
        EXPECT_FALSE(readRackBlock(target, damaged[i])) << i;
        EXPECT_EQ(target.movable(), std::vector<DocUnit*>{kept}) << i;
        EXPECT_EQ(kept->steps(), 4);

        // Loaded as a whole sound, nothing at all happens: no undo step either.
        target.buffer()->clearHistory();
        OVN::GP::MemoryStream stream;
        stream.setByteOrder(OVN::GP::kByteOrderNative);
        stream.memory().openBuffer(OVN::GP::kModeRead, damaged[i].data(), damaged[i].size());
        target.loadBinary(stream, false);
        EXPECT_FALSE(target.buffer()->canUndo()) << i;
        EXPECT_EQ(target.movable(), std::vector<DocUnit*>{kept}) << i;
    }
}

// ---- sound settings ----

TEST_F(SoundSettings, SessionRestoreOnlyChangesMidiChannelAndGlobalMetronome)
{
    DocRoot source(true);
    source.sound.setMidiChannel(3);
    source.sound.setGlobalMetronome(false);
    auto document = writeSound(source);

    DocRoot target(true);
    int refreshes = 0;
    target.sound.setMetronomeTempoRefresh([&] { ++refreshes; });
    target.sound.setGlobalMetronome(true);
    loadSound(target, *document, false);
    EXPECT_EQ(target.sound.midiChannel(), 16);
    EXPECT_TRUE(target.sound.globalMetronome());
    EXPECT_EQ(refreshes, 0);

    loadSound(target, *document, true);
    EXPECT_EQ(target.sound.midiChannel(), 3);
    EXPECT_FALSE(target.sound.globalMetronome());
    EXPECT_EQ(refreshes, 1);

    // "1" while on changes nothing.
    source.sound.setGlobalMetronome(true);
    target.sound.setGlobalMetronome(true);
    loadSound(target, *writeSound(source), true);
    EXPECT_TRUE(target.sound.globalMetronome());
    EXPECT_EQ(refreshes, 1);
}

// The input/output defaults live in the user's registry: a new instance starts with the
// parameters' own defaults until some are saved, and with the saved values afterwards.
TEST_F(SoundSettings, InOutDefaultsFollowTheRegistry)
{
    std::string pattern = ::testing::TempDir() + "vtinout.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    ::setenv("VT_REGISTRY_USER_ROOT", (folder / "user").c_str(), 1);
    ::setenv("VT_REGISTRY_MACHINE_ROOT", (folder / "machine").c_str(), 1);
    OVN::GP::Registry::initialize("Vellatone 7");

    auto rightChannel = [](DocRoot& root) {
        bool on = false;
        static_cast<InOutBinding*>(root.fixedUnit(kInOutType)->audio())->right->getValue(on);
        return on;
    };
    {
        DocRoot fresh(false);
        fresh.addFixedUnits();
        fresh.setStereoInput(true);
        fresh.sound.loadInOutDefaults();
        EXPECT_FALSE(rightChannel(fresh)); // the parameter's own default
    }
    {
        DocRoot saving(false);
        saving.addFixedUnits();
        static_cast<InOutBinding*>(saving.fixedUnit(kInOutType)->audio())->left->setValue(true);
        static_cast<InOutBinding*>(saving.fixedUnit(kInOutType)->audio())->right->setValue(false);
        saving.sound.saveInOutDefaults();
    }
    {
        DocRoot next(false);
        next.addFixedUnits();
        next.setStereoInput(true);
        next.sound.loadInOutDefaults();
        EXPECT_FALSE(rightChannel(next));
    }
    OVN::GP::Registry::shutdown();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

TEST_F(SoundSettings, PowerStates)
{
    DocRoot root(false);
    EXPECT_EQ(root.sound.storedEnginePowerState(), DB::SoundDatabase::kPowerNotReady);
    root.sound.setProcessing();
    EXPECT_EQ(root.sound.storedEnginePowerState(), DB::SoundDatabase::kPowerProcessing);
    root.sound.setPassThrough();
    EXPECT_EQ(root.sound.storedEnginePowerState(), DB::SoundDatabase::kPowerPassThrough);
}

} // namespace
