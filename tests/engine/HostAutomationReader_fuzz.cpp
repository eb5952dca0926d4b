// Damaged stored host-automation assignments (the XML element and the legacy binary block)
// through the database's readers; built with AddressSanitizer and UndefinedBehaviorSanitizer
// as well. After every read the slot table must still be consistent.

#include "HostAutomationFixture.h"

#include "engine/persistence/ChunkBlock.h"
#include "engine/persistence/UuidBlock.h"
#include "platform/MemoryStream.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace vt_test;
using DB::AutomationScope;
namespace GP = OVN::GP;

std::vector<uint8_t> mutate(std::vector<uint8_t> bytes, std::mt19937& random)
{
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const size_t at = random() % bytes.size();
        switch (random() % 4) {
        case 0:
            bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
            break;
        case 1:
            for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
                bytes[at + i] = static_cast<uint8_t>(random() % 2 ? 0xFF : 0x7F);
            break;
        case 2:
            bytes.resize(at);
            break;
        default:
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(random()));
            break;
        }
    }
    return bytes;
}

class HostAutomationReaderFuzz : public HostAutomationRack {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OVN::XML::initialize()); }
    static void TearDownTestSuite() { OVN::XML::terminate(); }

    void SetUp() override
    {
        HostAutomationRack::SetUp();
        addFixed(153000, 4);
        addFixed(100, 7);
        addFixed(4000, 1);
        a = &add(1000, ids(3));
        b = &add(1000, ids(40, "B"));
        gfx = &addGlobalFx(2);
        g = &add(1000, ids(5), gfx);
    }

    // Every bound parameter knows its slot, and no slot is bound twice.
    void expectConsistent()
    {
        std::set<const COMP::ParameterBase*> seen;
        for (int32_t s = 0; s < DB::HostAutomationDatabase::slotCount; ++s) {
            const COMP::ParameterBase* p = host.boundParameter(s);
            if (p == nullptr)
                continue;
            ASSERT_EQ(p->hostIndex(), s);
            ASSERT_TRUE(seen.insert(p).second) << s;
        }
    }

    SlotUnit* a = nullptr;
    SlotUnit* b = nullptr;
    SlotContainer* gfx = nullptr;
    SlotUnit* g = nullptr;
};

TEST_F(HostAutomationReaderFuzz, DamagedXmlNeverBreaksTheSlotTable)
{
    OVN::XML::Document doc;
    ASSERT_TRUE(doc.create("realtimecontroldb"));
    OVN::XML::Node root;
    doc.getRoot(root);
    host.writeXml(root, AutomationScope::All);
    GP::MemoryStream out;
    out.memory().openOwned(GP::kModeReadWrite, 0, 256);
    ASSERT_TRUE(doc.write(out, false));
    const std::vector<uint8_t> valid(out.memory().data(), out.memory().data() + out.memory().position());

    std::mt19937 random(20261217);
    const AutomationScope scopes[] = {AutomationScope::All, AutomationScope::Rack, AutomationScope::GlobalFx};
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> bytes = mutate(valid, random);
        GP::MemoryStream in;
        in.memory().openBuffer(GP::kModeRead, bytes.data(), bytes.size());
        OVN::XML::Document damaged;
        if (!damaged.read(in, static_cast<uint32_t>(bytes.size())))
            continue;
        OVN::XML::Node top;
        if (!damaged.getRoot(top))
            continue;
        host.readXml(top, scopes[random() % 3]);
        expectConsistent();
        if (HasFatalFailure())
            return;
    }
}

TEST_F(HostAutomationReaderFuzz, DamagedBinaryBlockNeverBreaksTheSlotTableOrTheStream)
{
    GP::MemoryStream out;
    out.memory().openOwned(GP::kModeReadWrite, 0, 256);
    {
        DB::ChunkBlockWrite block(out, 1);
        block.write(uint32_t(3));
        const std::pair<COMP::Component*, uint32_t> stored[] = {{a, 100}, {b, 3}, {g, 400}};
        for (const auto& [unit, slot] : stored) {
            DB::writeUuidBlock(out, unit->uuid());
            block.write(slot);
        }
        block.close();
    }
    const std::vector<uint8_t> valid(out.memory().data(), out.memory().data() + out.memory().position());

    std::mt19937 random(1217);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = mutate(valid, random);
        GP::MemoryStream in;
        in.memory().openBuffer(GP::kModeRead, bytes.data(), bytes.size());
        host.readBinary(in);
        ASSERT_LE(in.storage()->tell(), int64_t(bytes.size()));
        expectConsistent();
        if (HasFatalFailure())
            return;
    }
}

} // namespace
