// The control room: the rendered response (microphone mix by gain, pan, mute and solo, set
// level, bass and treble shelves), what requests a render, the set selection, and the unit as
// the registry creates it with its parameters, flags, defaults and value texts.

#include "components/cabinets/CabinetComponents.h"
#include "components/cabinets/ControlRoom.h"
#include "components/cabinets/ControlRoomAU.h"
#include "components/cabinets/ControlRoomCabinetSet.h"
#include "components/cabinets/DecibelTable.h"
#include "components/cabinets/dsp/ControlRoom.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/parameters/ParameterBase.h"
#include "engine/registry/ComponentTypes.h"
#include "engine/registry/ExtraComponentsSwitch.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using OVN::DSP::ControlRoomCabinetSet;
using OVN::DSP::DecibelTable;
using OVN::DSP::ResponseBlock;
using namespace OVN::VLTR::COMP;

class RenderRoom : public OVN::DSP::ControlRoom {
public:
    RenderRoom()
    {
        OVN::DSP::registerCabinetModelLists();
        EXPECT_TRUE(initialize());
        prepare(44100.0f, 128, 1);
    }
    ~RenderRoom() override { deinitialize(); }
    struct Result {
        ResponseBlock block;
        int32_t rate = 0;
        bool stereo = false;
    };
    Result render()
    {
        Result r;
        buildImpulseResponse(r.block, r.rate, r.stereo);
        return r;
    }
    // Takes a pending request without loading it anywhere that matters.
    void settle()
    {
        while (updateImpulseResponse()) {
        }
    }
};

const ControlRoomCabinetSet& firstSet()
{
    OVN::DSP::registerCabinetModelLists();
    return *OVN::DSP::controlRoomCabinetSets().front();
}

TEST(ControlRoom, WithoutSetRendersOneSilentFrame)
{
    RenderRoom room;
    const auto r = room.render();
    EXPECT_EQ(r.block.length(), 1);
    EXPECT_EQ(r.block.channel(0)[0], 0.0f);
    EXPECT_EQ(r.rate, 44100);
    EXPECT_FALSE(r.stereo);
}

TEST(ControlRoom, RendersTheMicrophoneMix)
{
    const ControlRoomCabinetSet& set = firstSet();
    const float level = DecibelTable::gain(set.levelDb);
    struct Case {
        const char* what;
        float pan0;
        int solo;    // channel soloed, -1 none
        int mute;    // channel muted, -1 none
        bool stereo;
    };
    const Case cases[] = {
        {"all centred", 0.5f, -1, -1, false},
        {"mic 1 hard left", 0.0f, -1, -1, true},
        {"mic 2 muted", 0.5f, -1, 1, false},
        {"mic 3 soloed", 0.5f, 2, -1, false},
        {"soloed beyond the set", 0.5f, 7, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderRoom room;
        room.setParamSetup(set.id);
        for (int k = 0; k < 8; ++k)
            room.setParamFader(k, 1.0f);
        room.setParamPan(0, c.pan0);
        if (c.solo >= 0)
            room.setParamSolo(c.solo, true);
        if (c.mute >= 0)
            room.setParamMute(c.mute, true);
        const auto r = room.render();
        ASSERT_EQ(r.block.length(), set.length);
        EXPECT_EQ(r.rate, set.sampleRate);
        EXPECT_EQ(r.stereo, c.stereo);
        for (int32_t l = 0; l < set.length; l += 7) {
            float left = 0.0f, right = 0.0f;
            for (int k = 0; k < set.microphoneCount; ++k) {
                const bool audible = c.solo >= 0 ? k == c.solo : k != c.mute;
                if (!audible)
                    continue;
                const float pan = k == 0 ? c.pan0 : 0.5f;
                left += set.impulseResponses[k][l] * level * 2.0f * (1.0f - pan);
                right += set.impulseResponses[k][l] * level * 2.0f * pan;
            }
            ASSERT_NEAR(r.block.channel(0)[l], left, 1e-4f + 1e-4f * std::fabs(left)) << l;
            ASSERT_NEAR(r.block.channel(1)[l], right, 1e-4f + 1e-4f * std::fabs(right)) << l;
        }
        if (c.solo == 7) {
            EXPECT_FALSE(room.getParamSolo(7));
            EXPECT_EQ(room.soloMask(), 1u << 7);
        }
    }
}

// The bass shelf at +15 dB lifts the low end: the sum of the response (its gain at 0 Hz)
// grows by the shelf's gain, 10^(15/20).
TEST(ControlRoom, BassShelfLiftsTheLowEnd)
{
    const ControlRoomCabinetSet& set = firstSet();
    RenderRoom room;
    room.setParamSetup(set.id);
    room.setParamFader(0, 1.0f);
    const auto flat = room.render();
    // A fresh unit: the shelves' memory carries over from one render to the next.
    RenderRoom boosted;
    boosted.setParamSetup(set.id);
    boosted.setParamFader(0, 1.0f);
    boosted.setParamBass(1.0f);
    const auto lifted = boosted.render();
    const double flatSum = std::accumulate(flat.block.channel(0), flat.block.channel(0) + set.length, 0.0);
    const double liftedSum = std::accumulate(lifted.block.channel(0), lifted.block.channel(0) + set.length, 0.0);
    ASSERT_GT(std::fabs(flatSum), 1e-3);
    EXPECT_NEAR(liftedSum / flatSum, std::pow(10.0, 15.0 / 20.0), 0.1 * std::pow(10.0, 15.0 / 20.0));
}

TEST(ControlRoom, OnlyAudibleChangesRequestARender)
{
    const ControlRoomCabinetSet& set = firstSet();
    RenderRoom room;
    room.setParamSetup(set.id);
    room.settle();
    struct Step {
        const char* what;
        void (*apply)(RenderRoom&);
        bool renders;
    };
    const Step steps[] = {
        {"mute 2", [](RenderRoom& r) { r.setParamMute(1, true); }, true},
        {"gain of muted 2", [](RenderRoom& r) { r.setParamFader(1, 0.7f); }, false},
        {"pan of muted 2", [](RenderRoom& r) { r.setParamPan(1, 0.2f); }, false},
        {"unmute 2", [](RenderRoom& r) { r.setParamMute(1, false); }, true},
        {"same gain again", [](RenderRoom& r) { r.setParamFader(1, 0.7f); }, false},
        {"same set again", [](RenderRoom& r) { r.setParamSetup(r.currentSet()->id); }, false},
        {"solo 1", [](RenderRoom& r) { r.setParamSolo(0, true); }, true},
        {"mute while soloing", [](RenderRoom& r) { r.setParamMute(4, true); }, false},
        {"bass", [](RenderRoom& r) { r.setParamBass(0.7f); }, true},
        {"same treble", [](RenderRoom& r) { r.setParamTreble(0.5f); }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.apply(room);
        EXPECT_EQ(room.isUpdatePending(), s.renders);
        room.settle();
    }
}

TEST(ControlRoom, SetSelectionFallsBackToTheFirstAndTellsTheMatching)
{
    const ControlRoomCabinetSet& set = firstSet();
    RenderRoom room;
    room.setParamSetup(12345);
    ASSERT_NE(room.currentSet(), nullptr);
    EXPECT_EQ(room.currentSet()->id, set.id);
    EXPECT_EQ(room.matchingId(), set.matchingId);
    EXPECT_EQ(room.matchingRecord(), &set.matchingRecord);
    const auto& sets = OVN::DSP::controlRoomCabinetSets();
    room.setParamSolo(6, true);
    for (const ControlRoomCabinetSet* other : sets) {
        room.setParamSetup(other->id);
        EXPECT_EQ(room.currentSet(), other);
        EXPECT_EQ(room.soloMask(), other->microphoneCount > 6 ? 1u << 6 : 0u);
    }
}

struct Registry {
    Registry()
    {
        registerCabinetComponents();
        OVN::VLTR::APP::setExtraComponentsSwitchOverride(false);
        OVN::VLTR::DB::registerComponentTypeTable(db);
        OVN::VLTR::APP::setExtraComponentsSwitchOverride(std::nullopt);
    }
    OVN::VLTR::DB::ComponentsDatabase db;
};

TEST(ControlRoom, UnitParametersFlagsDefaultsAndTexts)
{
    Registry registry;
    std::unique_ptr<Component> unit(registry.db.createComponent(ControlRoom::kTypeId));
    ASSERT_NE(dynamic_cast<ControlRoom*>(unit.get()), nullptr);
    EXPECT_EQ(unit->viewMode(), 2);
    unit->createAudioObject();
    auto* au = dynamic_cast<ControlRoomAU*>(unit->audio());
    ASSERT_NE(au, nullptr);
    au->createParameters();
    au->defineParameterDefaults();

    std::vector<std::string> ids;
    for (const auto& p : au->parameters())
        ids.push_back(p->shortId());
    std::vector<std::string> expected = {"Pwr", "L", "v"};
    for (const char* prefix : {"g", "p", "m", "s"})
        for (int k = 1; k <= 8; ++k)
            expected.push_back(prefix + std::to_string(k));
    for (const char* id : {"S", "st", "a", "b", "t"})
        expected.push_back(id);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(unit->stereoParameterId(), "st");
    EXPECT_TRUE(unit->isStereoSwitchable());

    const ParameterBase* learn = au->findParameter("L");
    EXPECT_EQ(learn->flags() & (ParameterBase::auto_save | ParameterBase::automatable), 0u);
    EXPECT_EQ(learn->flags() & 0x83u, 0x83u);
    EXPECT_FALSE(learn->isOfferedForModulation());
    for (const char* id : {"S", "st"})
        EXPECT_FALSE(au->findParameter(id)->hasFlag(ParameterBase::automatable)) << id;
    EXPECT_EQ(au->findParameter("S")->stepCount(), 1000);
    EXPECT_TRUE(au->findParameter("m3")->hasFlag(ParameterBase::binary));
    EXPECT_TRUE(au->findParameter("v")->isOfferedForModulation());

    struct Text {
        void (*format)(float, std::string&, ParameterOwner*);
        float x;
        const char* text;
    };
    const Text texts[] = {
        {&ControlRoomAU::gainText, 0.0f, "-Inf dB"},
        {&ControlRoomAU::gainText, 1.0f, " +0.0dB"},
        {&ControlRoomAU::gainText, 0.5f, "-12.4dB"},
        {&ControlRoomAU::panText, 0.5f, "Center"},
        {&ControlRoomAU::panText, 0.0f, "Left"},
        {&ControlRoomAU::panText, 1.0f, "Right"},
        {&ControlRoomAU::panText, 0.25f, " 50 Left"},
        {&ControlRoomAU::panText, 0.9f, " 80 Right"},
        {&ControlRoomAU::volumeText, 0.8f, " +0.0dB"},
        {&ControlRoomAU::setupText, 0.0f, "1.00"},
        {&ControlRoomAU::airText, 0.5f, "50.0 %"},
        {&ControlRoomAU::shelfText, 1.0f, "+15.0dB"},
        {&ControlRoomAU::shelfText, 0.5f, " +0.0dB"},
        {&ControlRoomAU::learnText, 1.0f, "On"},
    };
    for (const Text& t : texts) {
        std::string text;
        t.format(t.x, text, nullptr);
        EXPECT_EQ(text, t.text) << t.x;
    }
}

// "Volume" at 0.8 sets the engine's output gain to -20 dB.
TEST(ControlRoom, DefaultVolumeIsMinusTwentyDecibels)
{
    RenderRoom room;
    room.setParamVolume(0.8f);
    EXPECT_NEAR(DecibelTable::level(room.getVolume(), -60.0f, -10.0f), -20.0f, 1e-4f);
}

class ControlRoomXml : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OVN::XML::initialize()); }
    static void TearDownTestSuite() { OVN::XML::terminate(); }
};

// Appends <p name=".." value=".."/> (value left out when null) to parent; returns it.
OVN::XML::Node addElement(OVN::XML::Node parent, const char* name, const char* value)
{
    OVN::XML::Node child;
    parent.appendChild("p", nullptr, &child);
    if (name != nullptr)
        child.setAttribute("name", name);
    if (value != nullptr)
        child.setAttribute("value", value);
    return child;
}

TEST_F(ControlRoomXml, ReadsTheStoredSetup)
{
    const struct {
        const char* what;
        void (*build)(OVN::XML::Node root);
        int64_t setup;
    } cases[] = {
        {"nested", [](OVN::XML::Node root) { addElement(addElement(root, nullptr, nullptr), "Setup", "3"); }, 3},
        {"depth first",
         [](OVN::XML::Node root) {
             addElement(root, "Volume", "1");
             addElement(addElement(root, nullptr, nullptr), "Setup", "10");
             addElement(root, "Setup", "2");
         },
         10},
        {"not a number", [](OVN::XML::Node root) { addElement(root, "Setup", "abc"); }, 0},
        {"no value", [](OVN::XML::Node root) { addElement(root, "Setup", nullptr); }, -1},
        {"no setup", [](OVN::XML::Node root) { addElement(root, "Volume", "4"); }, -1},
        {"empty", [](OVN::XML::Node) {}, -1},
    };
    for (const auto& c : cases) {
        OVN::XML::Document document;
        ASSERT_TRUE(document.create("component"));
        OVN::XML::Node root;
        ASSERT_TRUE(document.getRoot(root));
        c.build(root);
        EXPECT_EQ(ControlRoom::readSetup(root), c.setup) << c.what;
    }
}

} // namespace
