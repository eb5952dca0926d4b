// A convolution cabinet's amplifiers: the amplifiers between the cabinet and the previous
// cabinet (or the chain start) are told which cabinet follows them, and that none does while
// the cabinet is off.

#include "components/amps/ComponentAudioAmpBase.h"
#include "components/cabinets/ControlRoom.h"
#include "components/cabinets/ControlRoomAU.h"
#include "components/cabinets/ControlRoomCabinetSet.h"
#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/comp/PlaceholderComponent.h"
#include "engine/database/ComponentContainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace OVN::VLTR::COMP;

// An amplifier binding that records what it is told.
class RecordingAmpAU : public ComponentAudioBase, public ComponentAudioAmpBase {
public:
    int32_t stageKind() const override { return 1; }
    ProcessFunction processFunction() override { return nullptr; }
    ControlFunction controlFunction() override { return nullptr; }
    void* effect() override { return nullptr; }
    OVN::DSP::EffectBase* effectBase() override { return nullptr; }
    void setCabinetResponse(int32_t kind, const OVN::DSP::SpeakerLoadRecord* record) override
    {
        ++calls;
        lastKind = kind;
        lastRecord = record;
    }
    int calls = 0;
    int32_t lastKind = -1;
    const OVN::DSP::SpeakerLoadRecord* lastRecord = nullptr;
};

class RecordingAmp : public Component {
public:
    int32_t typeId() const override { return 38000; }
    ComponentAudioBase* createAudio() override { return new RecordingAmpAU(); }
    RecordingAmpAU* amp() { return static_cast<RecordingAmpAU*>(audio()); }
};

struct Chain {
    // 'A' amplifier, 'C' control room, 'X' a unit of another kind.
    explicit Chain(const char* layout)
    {
        OVN::DSP::registerCabinetModelLists();
        for (const char* c = layout; *c != 0; ++c) {
            Component* unit = nullptr;
            if (*c == 'A')
                unit = new RecordingAmp();
            else if (*c == 'C')
                unit = new ControlRoom();
            else
                unit = new PlaceholderComponent(60000);
            units.emplace_back(unit);
            unit->createAudioObject();
            if (auto* room = dynamic_cast<ControlRoomAU*>(unit->audio())) {
                room->createParameters();
                room->activate();
                room->prepare(44100.0f, 128);
                room->dsp().setParamSetup(OVN::DSP::controlRoomCabinetSets().front()->id);
            }
            list.append(unit, false);
        }
    }
    ~Chain()
    {
        for (auto& unit : units) {
            if (auto* room = dynamic_cast<ControlRoomAU*>(unit->audio()))
                room->deactivate();
            list.remove(unit.get(), false);
        }
    }
    RecordingAmpAU* amp(size_t i) { return static_cast<RecordingAmp*>(units[i].get())->amp(); }
    ControlRoomAU* room(size_t i) { return static_cast<ControlRoomAU*>(units[i]->audio()); }

    OVN::VLTR::DB::ComponentContainer list;
    std::vector<std::unique_ptr<Component>> units;
};

TEST(ControlRoomListeners, AmplifiersUpToThePreviousCabinet)
{
    struct Case {
        const char* layout;
        size_t cabinet;
        std::vector<size_t> listeners;
    };
    const Case cases[] = {
        {"ACAC", 3, {2}},
        {"ACAC", 1, {0}},
        {"AAXC", 3, {1, 0}},
        {"XC", 1, {}},
        {"C", 0, {}},
        {"ACXC", 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        Chain chain(c.layout);
        ControlRoomAU* room = chain.room(c.cabinet);
        room->signalFlowChanged();
        std::vector<ComponentAudioBase*> expected;
        for (size_t i : c.listeners)
            expected.push_back(chain.units[i]->audio());
        EXPECT_EQ(room->dsp().cabinetListeners(), expected);
    }
}

TEST(ControlRoomListeners, OffCabinetTellsNoCabinetOnTellsItsMatching)
{
    Chain chain("ACAC");
    const OVN::DSP::ControlRoomCabinetSet& set = *OVN::DSP::controlRoomCabinetSets().front();
    ControlRoomAU* room = chain.room(3);
    RecordingAmpAU* front = chain.amp(0);
    RecordingAmpAU* between = chain.amp(2);

    room->signalFlowChanged();
    EXPECT_EQ(between->lastKind, OVN::DSP::SpeakerLoadRecord::kFlatKind);
    EXPECT_EQ(between->lastRecord, nullptr);

    room->dsp().switchOnNow(false);
    EXPECT_EQ(between->lastKind, set.matchingId);
    EXPECT_EQ(between->lastRecord, &set.matchingRecord);
    between->lastKind = -1;
    room->signalFlowChanged();
    EXPECT_EQ(between->lastKind, set.matchingId);
    EXPECT_EQ(front->calls, 0);

    room->dsp().switchOff(false);
    EXPECT_EQ(between->lastKind, OVN::DSP::SpeakerLoadRecord::kFlatKind);
    // A chain without amplifiers in front notifies nobody.
    Chain alone("XC");
    alone.room(1)->signalFlowChanged();
    EXPECT_TRUE(alone.room(1)->dsp().cabinetListeners().empty());
}

} // namespace
