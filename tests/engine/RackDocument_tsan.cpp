// The same-layout restore while a render thread runs the rack: every unit the restore
// rewrites keeps effect state that its process function reads without atomics, so a read of
// a unit outside the rack's processing lock shows up as a data race. The render thread never
// waits: while the editor holds the lock it renders silent spans.

#include "RackDocumentFixture.h"
#include "support/AudioRackFakes.h"

#include "engine/audio/Rack.h"
#include "engine/comp/AudioSystemData.h"
#include "engine/document/RackDocument.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace vt_doc;
using RackDocumentThreads = XmlSuite;
namespace AUDIO = OVN::VLTR::AUDIO;

// Effect state written by the editor's reads and read by the audio thread, deliberately
// plain: only the processing lock keeps the two apart.
class PlainEffect : public vt_test::TestEffect {
public:
    int generation = 0;
    int seen = 0;
};

class PlainBinding : public COMP::ComponentAudio<PlainEffect> {
public:
    using GainAdaptor = COMP::EffectValueChangeAdaptorDouble<PlainEffect, COMP::IdentityValueConverter>;

    void createParameters() override
    {
        ComponentAudioBase::createParameters();
        gain = addFloatParameter(new GainAdaptor(&vt_test::FakeEffect::setGain, &vt_test::FakeEffect::getGain, {}, 0.5f),
                                 "Gain", "G", nullptr, true, true);
    }
    COMP::ProcessFunction processFunction() override { return &process; }
    COMP::ControlFunction controlFunction() override { return nullptr; }

    static void process(void* effect, int32_t frames, const COMP::SignalRecord&)
    {
        auto* e = static_cast<PlainEffect*>(effect);
        e->seen = e->generation;
        e->processedFrames.fetch_add(frames, std::memory_order_release);
    }

    COMP::Parameter<float>* gain = nullptr;
};

class PlainUnit : public vt_test::TestUnit {
public:
    explicit PlainUnit(int32_t type) : TestUnit(type) {}
    COMP::ComponentAudioBase* createAudio() override { return new PlainBinding; }
    PlainEffect& effect() { return static_cast<PlainBinding*>(audio())->dsp(); }
    float gain()
    {
        float value = 0.0f;
        static_cast<PlainBinding*>(audio())->gain->getValue(value);
        return value;
    }
    void readXml(Node element) override
    {
        TestUnit::readXml(element);
        ++effect().generation;
    }
    bool readBinary(OVN::GP::Stream& stream) override
    {
        const bool read = TestUnit::readBinary(stream);
        ++effect().generation;
        return read;
    }
};

std::unique_ptr<OVN::XML::Document> soundOf(DocRoot& root)
{
    auto document = std::make_unique<OVN::XML::Document>();
    document->create("sound");
    Node parent;
    document->getRoot(parent);
    root.writeXml(parent);
    return document;
}

TEST_F(RackDocumentThreads, SameLayoutRestoreWhileTheRackRenders)
{
    constexpr int kRounds = 40;
    const std::vector<int32_t> layout = {kDriveType, kDelayType, kDriveType};

    // Two documents of the same layout with different values.
    std::vector<std::unique_ptr<OVN::XML::Document>> documents;
    std::vector<std::vector<uint8_t>> blocks;
    for (float gain : {0.25f, 0.75f}) {
        DocRoot source(false);
        source.addFixedUnits();
        for (int32_t type : layout)
            source.addMovable(type, gain);
        documents.push_back(soundOf(source));
        blocks.push_back(rackBlockBytes(source, 7, "Take"));
    }

    DocRoot root(false);
    root.addFixedUnits();
    std::vector<std::unique_ptr<PlainUnit>> owned;
    std::vector<PlainUnit*> units;
    for (int32_t type : layout) {
        auto unit = std::make_unique<PlainUnit>(type);
        root.adopt(unit.get());
        unit->setParentContainer(&root.rack());
        unit->attachToRack(&root.rack());
        unit->configure();
        unit->switchOn(false);
        root.rack().insert(unit.get(), root.fixedUnit(kPresetVolumeType), false, true);
        units.push_back(unit.get());
        owned.push_back(std::move(unit));
    }
    root.setRate(88200.0f, 128);
    root.rack().setAudioRack(std::make_unique<AUDIO::Rack>(&root.rack()));
    root.rack().prepareUnits(88200.0f, 128);
    AUDIO::Rack& audio = *root.rack().audioRack();
    audio.rebuildProcessLists();

    std::atomic<bool> stop{false};
    std::atomic<int> spans{0};
    std::thread render([&] {
        vt_test::HostBlock block(2, 2, 128);
        while (!stop.load(std::memory_order_acquire)) {
            OVN::VLTR::COMP::AudioSystemData span = block.span(0, 128);
            audio.process(span);
            spans.fetch_add(1, std::memory_order_release);
            spans.notify_all();
        }
    });
    // The render thread runs before the first restore.
    spans.wait(0, std::memory_order_acquire);

    for (int round = 0; round < kRounds; ++round) {
        const size_t which = static_cast<size_t>(round % 2);
        if (round % 4 < 2) {
            Node parent;
            documents[which]->getRoot(parent);
            root.loadXml(parent, false);
        } else {
            ASSERT_TRUE(readRackBlock(root, blocks[which]));
        }
        for (PlainUnit* unit : units)
            ASSERT_EQ(unit->gain(), which == 0 ? 0.25f : 0.75f) << round;
    }
    stop.store(true, std::memory_order_release);
    render.join();

    // Nothing was rebuilt: the same units ran throughout.
    std::vector<COMP::Component*> movable;
    for (COMP::Component* unit = root.rack().first(); unit != nullptr; unit = unit->next())
        if (!unit->isFix())
            movable.push_back(unit);
    EXPECT_EQ(movable, std::vector<COMP::Component*>(units.begin(), units.end()));
    EXPECT_EQ(units[0]->effect().generation, kRounds);
    for (PlainUnit* unit : units)
        EXPECT_GT(unit->effect().processedFrames.load(std::memory_order_acquire), 0);

    root.rack().setAudioRack(nullptr);
    for (PlainUnit* unit : units)
        root.rack().remove(unit, false);
}

} // namespace
