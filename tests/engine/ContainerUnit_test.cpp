// Container units: undoable edits of the children through the real undo buffer (insert,
// remove, swap, replace, clear, moves within and across containers), the lifetime of removed
// units, and the "component-container" persistence.

#include "engine/container/ComponentContainerMoveComponentCommand.h"
#include "engine/database/ComponentIterator.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"
#include "sound/undo/UndoTransactionScope.h"
#include "support/ContainerFixture.h"

#include <algorithm>
#include <unistd.h>
#include <functional>

namespace {

using namespace vt_test;

class ContainerUnitTest : public ContainerFixture {
public:
    COMP::Component* byLetter(DB::ComponentContainer& list, char letter)
    {
        for (COMP::Component* u = list.first(); u != nullptr; u = u->next())
            if (unitLetters().at(u->typeId()) == letter)
                return u;
        return nullptr;
    }
    bool destroyed(const std::string& label)
    {
        auto& all = destroyedUnits();
        return std::find(all.begin(), all.end(), label) != all.end();
    }
};

TEST_F(ContainerUnitTest, EditsAreUndoneAndRedoneAsOneStep)
{
    struct Case {
        const char* what;
        std::function<void(ContainerUnitTest&)> edit;
        const char* done;
        const char* label;
    };
    // Every case starts from a, b, c.
    const Case cases[] = {
        {"insert after first",
         [](ContainerUnitTest& t) { t.box.insertChildWithUndo(t.box.createComponent(6000), t.box.first(), true, false); },
         "adbc", "Insert Component: d"},
        {"insert before first",
         [](ContainerUnitTest& t) { t.box.insertChildWithUndo(t.box.createComponent(6000), t.box.first(), false, true); },
         "dabc", "Insert Component: d"},
        {"append", [](ContainerUnitTest& t) { t.box.insertChildWithUndo(t.box.createComponent(6000), nullptr, false, true); },
         "abcd", "Insert Component: d"},
        {"remove middle", [](ContainerUnitTest& t) { t.box.removeChildWithUndo(t.byLetter(t.box, 'b'), true); }, "ac",
         "Remove b"},
        {"remove last", [](ContainerUnitTest& t) { t.box.removeChildWithUndo(t.box.last(), false); }, "ab", "Remove c"},
        {"swap middle", [](ContainerUnitTest& t) { t.box.swapChild(t.byLetter(t.box, 'b'), 6000, "", ""); }, "adc",
         "Create Component: d"},
        {"swap last goes after the previous",
         [](ContainerUnitTest& t) { t.box.swapChild(t.box.last(), 6000, "", ""); }, "abd", "Create Component: d"},
        {"replace two", [](ContainerUnitTest& t) {
             t.box.replaceChildren({t.byLetter(t.box, 'c'), t.byLetter(t.box, 'b')}, 6000, "", "");
         }, "ad", "Create Component: d"},
        {"replace the first two", [](ContainerUnitTest& t) {
             t.box.replaceChildren({t.byLetter(t.box, 'b'), t.byLetter(t.box, 'a')}, 6000, "", "");
         }, "dc", "Create Component: d"},
        {"clear", [](ContainerUnitTest& t) { t.box.clearContainer(); }, "", "Clear Container"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box.clearChildren();
        root.buffer().clearHistory();
        for (int32_t type : {1000, 2000, 3000})
            add(type);
        const int32_t rebuilds = rack.rebuildCount();
        c.edit(*this);
        EXPECT_EQ(order(box), c.done);
        EXPECT_EQ(root.buffer().undoLabel(), c.label);
        // The edit's brackets close once: one rebuild of the audio graph.
        EXPECT_EQ(rack.rebuildCount(), rebuilds + 1);
        EXPECT_EQ(rack.structureChangeDepth(), 0u);
        ASSERT_TRUE(root.buffer().undo());
        EXPECT_EQ(order(box), "abc");
        EXPECT_FALSE(root.buffer().canUndo());
        ASSERT_TRUE(root.buffer().redo());
        EXPECT_EQ(order(box), c.done);
    }
}

TEST_F(ContainerUnitTest, SwapOfTheOnlyChildAppendsAndUnknownTypeOpensNothing)
{
    COMP::Component* a = add(1000);
    EXPECT_EQ(box.swapChild(a, 777, "", ""), nullptr);
    EXPECT_FALSE(root.buffer().canUndo());
    COMP::Component* d = box.swapChild(a, 6000, "", "");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(order(box), "d");
    EXPECT_EQ(d->parentContainer(), &box);
    EXPECT_EQ(d->getRackDatabase(), &rack);
    ASSERT_TRUE(root.buffer().undo());
    EXPECT_EQ(order(box), "a");
}

TEST_F(ContainerUnitTest, SplitWithPartnersIsInsertedAndRemovedWhole)
{
    add(1000);
    add(3000);
    COMP::Component* split = box.createComponent(4000);
    box.insertChildWithUndo(split, box.first(), true, true);
    EXPECT_EQ(order(box), "aSmxc");
    COMP::Component* mix = split->partner(1);
    EXPECT_EQ(mix->parentContainer(), &box);
    EXPECT_TRUE(mix->hasAudio());

    box.removeChildWithUndo(mix, true);
    EXPECT_EQ(order(box), "ac");
    EXPECT_EQ(root.buffer().undoLabel(), "Remove x");
    ASSERT_TRUE(root.buffer().undo());
    EXPECT_EQ(order(box), "aSmxc");
    ASSERT_TRUE(root.buffer().undo());
    EXPECT_EQ(order(box), "ac");
    ASSERT_TRUE(root.buffer().redo());
    EXPECT_EQ(order(box), "aSmxc");
}

TEST_F(ContainerUnitTest, AmplifierBringsAMatchedCabinetUnlessACabinetFollows)
{
    auto* amp = static_cast<TestAmp*>(box.createComponent(5000));
    box.insertChildWithUndo(amp, nullptr, false, true);
    EXPECT_EQ(order(box), "PK");
    ASSERT_NE(amp->companion, nullptr);
    EXPECT_EQ(amp->companion, amp->next());
    EXPECT_FALSE(amp->companion->isSwitchedOff());
    ASSERT_TRUE(root.buffer().undo());
    EXPECT_EQ(order(box), "");

    box.clearChildren();
    COMP::Component* cabinet = add(11000);
    auto* second = static_cast<TestAmp*>(box.createComponent(5000));
    box.insertChildWithUndo(second, cabinet, false, true);
    EXPECT_EQ(order(box), "Pk");
    EXPECT_EQ(second->companion, nullptr);
}

TEST_F(ContainerUnitTest, UndoOfARemovalRestoresThePowerState)
{
    COMP::Component* a = add(1000);
    COMP::Component* b = add(2000);
    add(3000);
    a->switchOn(false);
    b->switchOff(false);
    ASSERT_FALSE(a->isSwitchedOff());
    ASSERT_TRUE(b->isSwitchedOff());
    box.removeChildWithUndo(a, false);
    box.removeChildWithUndo(b, false);
    a->switchOff(false);
    ASSERT_TRUE(root.buffer().undo());
    ASSERT_TRUE(root.buffer().undo());
    EXPECT_EQ(order(box), "abc");
    EXPECT_FALSE(a->isSwitchedOff());
    EXPECT_TRUE(b->isSwitchedOff());
}

TEST_F(ContainerUnitTest, ClearKeepsFixedChildren)
{
    add(1000);
    add(91000);
    add(2000);
    box.clearContainer();
    EXPECT_EQ(order(box), "F");
    EXPECT_EQ(box.presetKind(), COMP::Component::kPresetUser);
    ASSERT_TRUE(root.buffer().undo());
    EXPECT_EQ(order(box), "aFb");
}

TEST_F(ContainerUnitTest, RemovedUnitLivesUntilItsHistoryEntryIsDroppedWhileInEffect)
{
    destroyedUnits().clear();
    root.buffer().setMaxEntries(1);
    add(1000);
    COMP::Component* b = add(2000);
    add(3000);

    // Undone, then dropped with the redo list: the unit is back in the list and stays.
    box.removeChildWithUndo(b, false);
    ASSERT_TRUE(root.buffer().undo());
    box.insertChildWithUndo(box.createComponent(6000), nullptr, false, false);
    settle();
    root.components.flushDeferredDeletions();
    EXPECT_FALSE(destroyed("b"));
    EXPECT_EQ(order(box), "abcd");

    // In effect and trimmed out of the history: destroyed at the next flush, not before.
    box.removeChildWithUndo(b, false);
    box.removeChildWithUndo(box.first(), false);
    settle();
    EXPECT_FALSE(destroyed("b"));
    EXPECT_EQ(root.components.pendingDeletions(), 1u);
    root.components.flushDeferredDeletions();
    EXPECT_TRUE(destroyed("b"));
    EXPECT_EQ(order(box), "cd");
}

TEST_F(ContainerUnitTest, MovesWithinAndAcrossContainersAreUndone)
{
    prepare(other);
    rack.append(&other, true);
    COMP::Component* a = add(1000);
    COMP::Component* b = add(2000);
    COMP::Component* c = add(3000);
    COMP::Component* d = add(6000, other);
    add(11000, other);
    COMP::ModulationSource* source = &static_cast<TestUnit*>(a)->binding().source;
    ASSERT_TRUE(box.ownModulationDatabase().hasSource(source));

    auto move = [&](std::vector<COMP::Component*> units, DB::ComponentContainer* from, DB::ComponentContainer* to,
                    COMP::Component* anchor, int32_t after) {
        OVN::PM::UndoTransactionScope scope(&box, "Move Component");
        box.executeCommand(
            std::make_unique<COMP::ComponentContainerMoveComponentCommand>(units, from, to, anchor, after),
            DB::BlockingUndoSubscriber::kLockNone);
    };

    move({c}, &box, &box, a, 0);
    EXPECT_EQ(order(box), "cab");
    ASSERT_TRUE(root.buffer().undo());
    EXPECT_EQ(order(box), "abc");

    move({a, b, c}, &box, &other, d, 1);
    EXPECT_EQ(order(box), "");
    EXPECT_EQ(order(other), "dabck");
    EXPECT_EQ(a->parentContainer(), &other);
    EXPECT_FALSE(box.ownModulationDatabase().hasSource(source));
    EXPECT_TRUE(other.ownModulationDatabase().hasSource(source));

    ASSERT_TRUE(root.buffer().undo());
    EXPECT_EQ(order(box), "abc");
    EXPECT_EQ(order(other), "dk");
    EXPECT_EQ(a->parentContainer(), &box);
    EXPECT_TRUE(box.ownModulationDatabase().hasSource(source));
    EXPECT_FALSE(other.ownModulationDatabase().hasSource(source));

    // Into the rack's own list: the unit takes host-automation slots there.
    root.host.added.clear();
    move({b}, &box, &rack, nullptr, 0);
    EXPECT_EQ(b->parentContainer(), &rack);
    EXPECT_EQ(rack.last(), b);
    ASSERT_TRUE(root.buffer().undo());
    EXPECT_EQ(order(box), "abc");
}

TEST_F(ContainerUnitTest, ChildrenFollowTheContainerIntoAndOutOfTheRack)
{
    COMP::Component* a = add(1000);
    COMP::ModulationSource* source = &static_cast<TestUnit*>(a)->binding().source;
    rack.remove(&box, true);
    EXPECT_FALSE(box.ownModulationDatabase().hasSource(source));
    rack.append(&box, true);
    EXPECT_TRUE(box.ownModulationDatabase().hasSource(source));
    EXPECT_TRUE(box.isOutOfChain());
    box.enterChain();
    EXPECT_TRUE(a->isInChain());
    box.leaveChain();
    EXPECT_FALSE(a->isInChain());
    EXPECT_TRUE(box.containsUnit(a));
}

// ---- persistence ----

class ContainerXmlTest : public ContainerUnitTest {
public:
    // Tests of this program run in parallel processes: each file name carries the process id.
    static std::string tempPath(const char* name)
    {
        return testing::TempDir() + "/" + std::to_string(getpid()) + "-" + name;
    }
    static void SetUpTestSuite() { ASSERT_TRUE(OVN::XML::initialize()); }
    static void TearDownTestSuite() { OVN::XML::terminate(); }

    std::string write(Box& b)
    {
        OVN::XML::Document document;
        EXPECT_TRUE(document.create("rack"));
        OVN::XML::Node root;
        document.getRoot(root);
        b.writeXml(root);
        return serialise(document);
    }
    static std::string serialise(OVN::XML::Document& document)
    {
        const std::string path = tempPath("container.xml");
        std::u16string wide(path.begin(), path.end());
        EXPECT_TRUE(document.writeFile(wide));
        FILE* f = std::fopen(path.c_str(), "rb");
        std::string text;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
        return text;
    }
    // Reads the first "component" element of the text into the box.
    void read(Box& b, const std::string& text)
    {
        const std::string path = tempPath("container-in.xml");
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        OVN::XML::Document document;
        ASSERT_TRUE(document.readFile(std::u16string(path.begin(), path.end())));
        OVN::XML::Node node;
        ASSERT_TRUE(document.getRoot(node));
        ASSERT_TRUE(node.toFirstChildElement());
        b.readXml(node);
    }
};

TEST_F(ContainerXmlTest, RoundTripKeepsOrderTypesVisibilityAndNesting)
{
    add(1000);
    auto* nested = static_cast<Box*>(add(90000));
    add(2000, *nested);
    add(3000, *nested);
    add(6000);
    box.setContentVisible(false);
    const std::string text = write(box);
    EXPECT_NE(text.find("num-components=\"3\""), std::string::npos);

    prepare(other);
    rack.append(&other, true);
    read(other, text);
    EXPECT_EQ(order(other), "a[d");
    EXPECT_FALSE(other.isContentVisible());
    auto* copy = dynamic_cast<Box*>(other.first()->next());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(order(*copy), "bc");
    EXPECT_EQ(other.first()->parentContainer(), &other);
    // Reading again replaces the children (kept for the loader, since the flag is set).
    read(other, text);
    EXPECT_EQ(order(other), "a[d");
    EXPECT_EQ(copy->parentContainer(), &other);
    EXPECT_FALSE(other.contains(copy));
    copy->clearChildren();
    delete copy;
}

TEST_F(ContainerXmlTest, DamagedAndSpecialContentIsSkippedOrEndsTheRead)
{
    prepare(other);
    rack.append(&other, true);
    struct Case {
        const char* what;
        const char* children;
        const char* order;
        bool visible;
    };
    const char* head = "<rack><component id=\"90000\"><component-container ";
    const Case cases[] = {
        {"missing id ends the read",
         "num-components=\"3\" content-visibility=\"0\"><component-data component-id=\"1000\"><component/>"
         "</component-data><component-data/><component-data component-id=\"2000\"/>",
         "a", true},
        {"unknown type skipped",
         "num-components=\"2\" content-visibility=\"0\"><component-data component-id=\"4242\"/>"
         "<component-data component-id=\"2000\"/>",
         "b", false},
        {"count beyond the elements",
         "num-components=\"4000000000\" content-visibility=\"1\"><component-data component-id=\"3000\"/>", "c", true},
        {"no child elements keeps visibility", "num-components=\"1\" content-visibility=\"0\">", "", true},
        {"no count", "content-visibility=\"0\"><component-data component-id=\"3000\"/>", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        other.setContentVisible(true);
        read(other, std::string(head) + c.children + "</component-container></component></rack>");
        EXPECT_EQ(order(other), c.order);
        EXPECT_EQ(other.isContentVisible(), c.visible);
    }
    other.clearChildren();
}

TEST_F(ContainerXmlTest, LoopStationIsSkippedWhenTheRackHasOne)
{
    prepare(other);
    rack.append(&other, true);
    const std::string text = "<rack><component id=\"90000\"><component-container num-components=\"2\">"
                             "<component-data component-id=\"53000\"/><component-data component-id=\"1000\"/>"
                             "</component-container></component></rack>";
    read(other, text);
    EXPECT_EQ(order(other), "La");
    read(box, text);
    EXPECT_EQ(order(box), "a");
    other.clearChildren();
}

TEST_F(ContainerXmlTest, ReuseCandidatesOfTheRightCountAreTakenOver)
{
    prepare(other);
    rack.append(&other, true);
    COMP::Component* a = add(1000);
    COMP::Component* b = add(2000);
    const std::string text = write(box);

    std::vector<COMP::Component*> reuse = {a, b};
    other.setReuseCandidates(reuse);
    EXPECT_TRUE(reuse.empty());
    box.remove(a, true);
    box.remove(b, true);
    read(other, text);
    EXPECT_EQ(other.first(), a);
    EXPECT_EQ(other.last(), b);
    EXPECT_TRUE(other.reuseCandidates().empty());

    // A list of another length is ignored.
    COMP::Component* spare = box.createComponent(1000);
    std::vector<COMP::Component*> wrong = {spare};
    Box third;
    prepare(third);
    rack.append(&third, true);
    third.setReuseCandidates(wrong);
    read(third, text);
    EXPECT_EQ(order(third), "ab");
    EXPECT_NE(third.first(), spare);
    third.clearChildren();
    rack.remove(&third, false);
    other.clearChildren();
    delete spare;
}

TEST_F(ContainerXmlTest, FixedChildStaysAndReadChildrenFollowIt)
{
    prepare(other);
    rack.append(&other, true);
    add(1000);
    add(2000);
    const std::string text = write(box);
    COMP::Component* fixed = add(91000, other);
    read(other, text);
    EXPECT_EQ(order(other), "Fab");
    EXPECT_EQ(other.first(), fixed);
    other.clearChildren();
}

TEST_F(ContainerXmlTest, SummaryListsTypesAndCabinets)
{
    const std::string text =
        "<preset><x><component-container num-components=\"5\">"
        "<component-data component-id=\"88000\"><component><component-audio>"
        "<parameter name=\"Cabinet\" value=\"7\"/></component-audio></component></component-data>"
        "<component-data component-id=\"156000\"/>"
        "<component-data component-id=\"100000\"><parameter name=\"Setup\" value=\"3\"/></component-data>"
        "<component-data component-id=\"119000\"><parameter name=\"Cabinet 2\" value=\"11\"/>"
        "<parameter name=\"Cabinet 8\" value=\"12\"/></component-data>"
        "<other component-id=\"1000\"><component-container><component-data component-id=\"2000\"/>"
        "</component-container></other>"
        "</component-container></x></preset>";
    const std::string path = tempPath("summary.xml");
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    OVN::XML::Document document;
    ASSERT_TRUE(document.readFile(std::u16string(path.begin(), path.end())));
    OVN::XML::Node node;
    ASSERT_TRUE(document.getRoot(node));
    COMP::ContainerContentSummary summary;
    EXPECT_TRUE(box.summarizeContent(node, summary));
    EXPECT_EQ(summary.typeIds, (std::set<int>{88000, 156000, 100000, 119000, 1000}));
    EXPECT_EQ(summary.cabinets.size(), 1u);
    EXPECT_EQ(summary.cabinets.count(7), 1u);
    EXPECT_EQ(summary.matchedCabinets, (std::set<int>{9}));
    EXPECT_EQ(summary.controlRooms, (std::set<int>{3}));
    EXPECT_EQ(summary.customRooms, (std::set<int>{11, 12}));
}

} // namespace
