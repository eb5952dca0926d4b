#include "HostAutomationFixture.h"

#include "engine/persistence/ChunkBlock.h"
#include "engine/persistence/UuidBlock.h"
#include "platform/KnownFolders.h"
#include "platform/MemoryStream.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"
#include "platform/xml/XmlValues.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using namespace vt_test;
using DB::AutomationScope;
using OVN::XML::Document;
using OVN::XML::Node;
using Slots = std::vector<int32_t>;

std::string uuidText(const OVN::VLTR::Guid& g)
{
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.data1, g.data2, g.data3,
                  g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

// The stored form of a uuid, with optional leading bytes as older files carry them.
std::string uuidBase64(const OVN::VLTR::Guid& g, size_t prefix = 0)
{
    std::vector<uint8_t> bytes(prefix, 0xEE);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(g.data1 >> (8 * i)));
    bytes.push_back(static_cast<uint8_t>(g.data2));
    bytes.push_back(static_cast<uint8_t>(g.data2 >> 8));
    bytes.push_back(static_cast<uint8_t>(g.data3));
    bytes.push_back(static_cast<uint8_t>(g.data3 >> 8));
    bytes.insert(bytes.end(), std::begin(g.data4), std::end(g.data4));
    std::string text;
    OVN::XML::assignBase64(text, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return text;
}

class HostAutomationPersistence : public HostAutomationRack {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OVN::XML::initialize()); }
    static void TearDownTestSuite() { OVN::XML::terminate(); }

    // A document whose root holds a "host-automationdb" with the given items (uuid text or
    // null for none, automation-number text or null for none).
    Node storedForm(Document& doc, const std::vector<std::pair<std::string, const char*>>& items,
                    const char* count = "1")
    {
        EXPECT_TRUE(doc.create("realtimecontroldb"));
        Node root, element;
        doc.getRoot(root);
        root.appendChild("host-automationdb", nullptr, &element);
        if (count != nullptr)
            element.setAttribute("num-parameters", count);
        for (const auto& [uuid, slot] : items) {
            Node item;
            element.appendChild("automatable-parameter", nullptr, &item);
            if (!uuid.empty())
                item.setAttribute("uuid", uuid);
            if (slot != nullptr)
                item.setAttribute("automation-number", slot);
        }
        return root;
    }
};

TEST_F(HostAutomationPersistence, StoredAssignmentIsWrittenAndReadBack)
{
    SlotUnit& a = add(1000, ids(2));
    SlotUnit& b = add(1000, ids(3));
    SlotContainer& gfx = addGlobalFx(1);
    SlotUnit& g = add(1000, ids(2), &gfx);
    // b moves behind a gap: remove a, add b's neighbour, put a back.
    remove(a);
    host.rebuild();
    SlotUnit& c = add(1000, ids(1));
    rack.append(&a, true);
    host.rebuild();
    const Slots slotsA = slotsOf(a), slotsB = slotsOf(b), slotsC = slotsOf(c);
    EXPECT_EQ(slotsC, Slots{16});
    EXPECT_EQ(slotsB, range(18, 3));
    EXPECT_EQ(slotsA, range(21, 2));

    Document doc;
    ASSERT_TRUE(doc.create("realtimecontroldb"));
    Node root;
    ASSERT_TRUE(doc.getRoot(root));
    host.writeXml(root, AutomationScope::Rack);

    // The stored form, read by an outside parser: the count covers every unit, the children
    // only the rack scope; the uuid is the little-endian 16-byte form in base64.
    const std::string path = testing::TempDir() + "host_automation_stored.xml";
    ASSERT_TRUE(doc.writeFile(OVN::GP::fromUtf8(path)));
    const std::string command = std::string(VT_PYTHON) +
                                " -c \"import sys,base64,uuid,xml.etree.ElementTree as E\n"
                                "e=E.parse(sys.argv[1]).getroot().find('host-automationdb')\n"
                                "print(e.get('num-parameters'))\n"
                                "for i in e.findall('automatable-parameter'):\n"
                                "  print(uuid.UUID(bytes_le=base64.b64decode(i.get('uuid'), validate=True)), "
                                "i.get('automation-number'))\" " +
                                path;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    ASSERT_EQ(pclose(pipe), 0);
    std::multiset<std::string> lines;
    std::istringstream in(output);
    std::string count, line;
    std::getline(in, count);
    while (std::getline(in, line))
        lines.insert(line);
    EXPECT_EQ(count, "5");
    EXPECT_EQ(lines, (std::multiset<std::string>{uuidText(a.uuid()) + " 21", uuidText(b.uuid()) + " 18",
                                                 uuidText(c.uuid()) + " 16", uuidText(gfx.uuid()) + " 383"}));

    // Renumbering scrambles the slots; reading the stored form restores them.
    host.reassignScope(AutomationScope::Rack);
    ASSERT_NE(slotsOf(a), slotsA);
    (void)this->root.services.take();
    host.readXml(root, AutomationScope::Rack);
    EXPECT_EQ(slotsOf(a), slotsA);
    EXPECT_EQ(slotsOf(b), slotsB);
    EXPECT_EQ(slotsOf(c), slotsC);
    EXPECT_EQ(slotsOf(gfx), Slots{383});
    EXPECT_EQ(slotsOf(g), range(384, 2));

    // The global-effects scope travels in its own element.
    Document gfxDoc;
    ASSERT_TRUE(gfxDoc.create("component"));
    Node gfxRoot;
    gfxDoc.getRoot(gfxRoot);
    host.writeXml(gfxRoot, AutomationScope::GlobalFx);
    host.clearScope(AutomationScope::GlobalFx);
    host.rebuild();
    EXPECT_TRUE(slotsOf(g).empty());
    host.readXml(gfxRoot, AutomationScope::GlobalFx);
    EXPECT_EQ(slotsOf(g), range(384, 2));
    EXPECT_EQ(slotsOf(a), slotsA);
}

TEST_F(HostAutomationPersistence, OlderLayoutIsShiftedPastTheMacroSlots)
{
    SlotUnit& macros = addFixed(153000, 2);
    SlotUnit& a = add(1000, ids(2));
    SlotUnit& b = add(1000, ids(1));
    struct Case {
        const char* slotA;
        const char* slotB;
        const char* slotMacros; // null: not stored
        Slots expectA, expectB;
    };
    const Case cases[] = {
        {"16", "40", nullptr, {16, 17}, {40}},  // current layout: as stored
        {"16", "3", nullptr, {32, 33}, {19}},   // a rack unit below 16: the older layout
        {"20", "30", "0", {20, 21}, {30}},      // the macros unit at 0 is no sign of it
    };
    for (const Case& c : cases) {
        Document doc;
        std::vector<std::pair<std::string, const char*>> items{{uuidBase64(a.uuid()), c.slotA},
                                                               {uuidBase64(b.uuid()), c.slotB}};
        if (c.slotMacros != nullptr)
            items.push_back({uuidBase64(macros.uuid()), c.slotMacros});
        Node root = storedForm(doc, items);
        host.readXml(root, AutomationScope::Rack);
        EXPECT_EQ(slotsOf(a), c.expectA) << c.slotA << " " << c.slotB;
        EXPECT_EQ(slotsOf(b), c.expectB) << c.slotA << " " << c.slotB;
        EXPECT_EQ(slotsOf(macros), range(0, 2));
    }
}

TEST_F(HostAutomationPersistence, FixedUnitsKeepAStoredSlotOrReturnToTheirReservedOne)
{
    SlotUnit& tuner = addFixed(4000, 1);
    SlotUnit& metronome = addFixed(12000, 2);
    SlotUnit& a = add(1000, ids(1));
    ASSERT_EQ(slotsOf(tuner), Slots{262});
    Document doc;
    Node root = storedForm(doc, {{uuidBase64(metronome.uuid()), "50"}, {uuidBase64(a.uuid()), "16"}});
    host.readXml(root, AutomationScope::Rack);
    EXPECT_EQ(slotsOf(tuner), Slots{262});       // not stored, static automation on
    EXPECT_EQ(slotsOf(metronome), range(50, 2)); // the stored slot wins and ends its static automation
    EXPECT_FALSE(metronome.audio()->staticAutomation());
    EXPECT_EQ(slotsOf(a), Slots{16});
}

TEST_F(HostAutomationPersistence, UuidsWithLeadingBytesAreReadLikePlainOnes)
{
    SlotUnit& a = add(1000, ids(1));
    SlotUnit& b = add(1000, ids(1));
    SlotUnit& c = add(1000, ids(1));
    Document doc;
    Node root = storedForm(doc, {{uuidBase64(a.uuid(), 4), "100"}, {uuidBase64(b.uuid(), 8), "101"},
                                 {uuidBase64(c.uuid(), 0), "102"}});
    host.readXml(root, AutomationScope::Rack);
    EXPECT_EQ(slotsOf(a), Slots{100});
    EXPECT_EQ(slotsOf(b), Slots{101});
    EXPECT_EQ(slotsOf(c), Slots{102});
}

TEST_F(HostAutomationPersistence, IncompleteOrDamagedStoredFormsAreHandled)
{
    SlotUnit& a = add(1000, ids(2));
    SlotUnit& b = add(1000, ids(2));
    const Slots before = slotsOf(b);
    {
        // No element, or no count: nothing is cleared.
        Document doc;
        ASSERT_TRUE(doc.create("realtimecontroldb"));
        Node root;
        doc.getRoot(root);
        host.readXml(root, AutomationScope::Rack);
        Document noCount;
        Node root2 = storedForm(noCount, {{uuidBase64(a.uuid()), "200"}}, nullptr);
        host.readXml(root2, AutomationScope::Rack);
        EXPECT_EQ(slotsOf(a), range(16, 2));
        EXPECT_EQ(slotsOf(b), before);
    }
    // Entries that name nothing, bad numbers: ignored or placed within bounds.
    Document doc;
    Node root = storedForm(doc, {{"", "16"},
                                 {"!!not base64!!", "17"},
                                 {"AAAA", "18"},
                                 {uuidBase64(a.uuid()), "99999999999999"},
                                 {uuidBase64(b.uuid()), "-7"},
                                 {uuidBase64(OVN::VLTR::Guid{1, 2, 3, {4}}), "20"}},
                           "garbage");
    host.readXml(root, AutomationScope::All);
    EXPECT_TRUE(slotsOf(a).empty());         // beyond every slot: stays unautomated
    const Slots slotsB = slotsOf(b); // a negative number: placed inside the rack's range
    ASSERT_EQ(slotsB.size(), 2u);
    EXPECT_LT(slotsB.back(), 384);
    EXPECT_EQ(a.parameter("P1")->hostIndex(), -1);
}

TEST_F(HostAutomationPersistence, LegacyBinaryBlockIsReadAndLeftAtItsEnd)
{
    SlotUnit& a = add(1000, ids(2));
    SlotUnit& b = add(1000, ids(1));
    SlotContainer& gfx = addGlobalFx(1);
    SlotUnit& g = add(1000, ids(1), &gfx);
    struct Case {
        uint32_t count;   // stored count
        int items;        // items actually written
        Slots expectA, expectB;
    };
    const Case cases[] = {
        {2, 2, {40, 41}, {60}},
        {5, 1, {40, 41}, {16}},        // the count promises more than the block holds
        {0, 2, {16, 17}, {18}},        // nothing named: everything searched afresh later
    };
    for (const Case& c : cases) {
        OVN::GP::MemoryStream stream;
        stream.memory().openOwned(OVN::GP::kModeReadWrite, 0, 128);
        {
            DB::ChunkBlockWrite block(stream, 1);
            block.write(c.count);
            const std::pair<const COMP::Component*, uint32_t> stored[] = {{&a, 40}, {&b, 60}};
            for (int i = 0; i < c.items; ++i) {
                DB::writeUuidBlock(stream, stored[i].first->uuid());
                block.write(stored[i].second);
            }
            block.close();
        }
        stream.writeUInt32(0xC0FFEEu);
        stream.storage()->seek(0, 0);
        host.readBinary(stream);
        EXPECT_EQ(stream.readUInt32(), 0xC0FFEEu) << c.count;
        for (SlotUnit* unit : {&a, &b})
            if (slotsOf(*unit).empty()) {
                host.addComponent(unit->audio());
                host.rebuild();
            }
        EXPECT_EQ(slotsOf(a), c.expectA) << c.count;
        EXPECT_EQ(slotsOf(b), c.expectB) << c.count;
        EXPECT_EQ(slotsOf(g), Slots{384}); // the global-effects scope is not touched
        host.reassignScope(AutomationScope::Rack);
    }
}

} // namespace
