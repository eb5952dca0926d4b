// Damaged unit chunks and stored presets through the unit's readers; built with
// AddressSanitizer and UndefinedBehaviorSanitizer as well.

#include "support/ComponentFakes.h"

#include "engine/comp/ComponentPreset.h"
#include "platform/MemoryStream.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace vt_test;
using OVN::VLTR::COMP::ComponentPreset;
namespace GP = OVN::GP;

namespace {

std::vector<uint8_t> chunkOf(TestUnit& unit)
{
    GP::MemoryStream stream;
    stream.memory().openOwned(GP::kModeReadWrite, 0, 128);
    unit.writeBinary(stream);
    const GP::MemoryStorage& m = stream.memory();
    return {m.data(), m.data() + m.position()};
}

std::vector<uint8_t> mutate(std::vector<uint8_t> bytes, std::mt19937& random)
{
    std::uniform_int_distribution<int> kind(0, 3);
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const size_t at = random() % bytes.size();
        switch (kind(random)) {
        case 0: // a flipped byte
            bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
            break;
        case 1: // a count or end position out of all bounds
            for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
                bytes[at + i] = static_cast<uint8_t>(random() % 2 ? 0xFF : 0x7F);
            break;
        case 2: // cut short
            bytes.resize(at);
            break;
        default: // a stray byte inside
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(random()));
            break;
        }
    }
    return bytes;
}

class ComponentChunkFuzz : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OVN::XML::initialize()); }
    static void TearDownTestSuite() { OVN::XML::terminate(); }
    ComponentChunkFuzz() { root.adopt(&rack); }
    void SetUp() override { FakeRoot::installLookup(); }
    void TearDown() override { FakeRoot::removeLookup(); }

    std::unique_ptr<TestUnit> makeUnit()
    {
        auto unit = std::make_unique<TestUnit>(1000);
        unit->withSource = true;
        root.adopt(unit.get());
        unit->attachToRack(&rack);
        unit->configure();
        return unit;
    }

    FakeRoot root;
    OVN::VLTR::DB::Rack rack;
};

TEST_F(ComponentChunkFuzz, DamagedChunksNeverReadOutsideTheirBytes)
{
    auto source = makeUnit();
    source->binding().gain->setValue(0.3f);
    source->binding().steps->setValue(11);
    source->setPresetInfo("A fairly long preset name", "User", 0);
    const std::vector<uint8_t> valid = chunkOf(*source);
    std::mt19937 random(20240611);
    auto unit = makeUnit();
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = mutate(valid, random);
        GP::MemoryStream stream;
        stream.memory().openBuffer(GP::kModeRead, bytes.data(), bytes.size());
        if (round % 2 == 0) {
            (void)unit->readBinary(stream);
        } else {
            const auto own = unit->uuid();
            unit->loadPresetChunk(stream);
            ASSERT_EQ(unit->uuid(), own) << round;
            ASSERT_FALSE(unit->isPresetLoading());
        }
        ASSERT_LE(stream.memory().position(), bytes.size()) << round;
        const int32_t view = unit->storedViewMode();
        ASSERT_TRUE(view == 1 || view == 2 || view == 4) << round; // 4 only until a read succeeds
    }
}

TEST_F(ComponentChunkFuzz, DamagedStoredPresets)
{
    auto source = makeUnit();
    OVN::XML::Document document;
    ASSERT_TRUE(document.create("component-preset"));
    OVN::XML::Node presetRoot;
    ASSERT_TRUE(document.getRoot(presetRoot));
    presetRoot.setAttribute("preset-name", "Stored");
    source->writePresetXml(presetRoot);
    GP::MemoryStream xml;
    xml.memory().openOwned(GP::kModeReadWrite, 0, 128);
    ASSERT_TRUE(document.write(xml, true));
    const std::vector<uint8_t> validXml(xml.memory().data(), xml.memory().data() + xml.memory().position());
    const std::vector<uint8_t> validChunk = chunkOf(*source);

    std::mt19937 random(7);
    auto unit = makeUnit();
    testing::internal::CaptureStderr(); // parse errors are logged
    for (int round = 0; round < 600; ++round) {
        ComponentPreset preset;
        preset.format = round % 3 == 0 ? ComponentPreset::kChunkBlock : ComponentPreset::kXmlStreamChunk;
        preset.presetName = "Record";
        preset.chunk = mutate(preset.format == ComponentPreset::kChunkBlock ? validChunk : validXml, random);
        unit->restorePreset(preset);
    }
    testing::internal::GetCapturedStderr();
}

} // namespace
