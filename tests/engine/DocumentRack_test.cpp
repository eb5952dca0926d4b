// The document rack: its fixed units, its undoable and direct structural edits with one
// rebuild of the audio graph per outermost edit (and per undo and redo), the life of removed
// units, the selection's click rules, the position queries and the document lock.

#include "engine/audio/Rack.h"
#include "engine/rack/DocumentLock.h"
#include "sound/undo/UndoTransactionScope.h"
#include "support/DocumentRackFixture.h"

#include <future>

namespace {

using namespace vt_test;
using namespace vt_test::docrack;

constexpr const char* kFixedOrder = "MNRVWIOTCUQ|^ZG";

class DocumentRackTest : public DocumentRackFixture {
public:
    void addFixed()
    {
        rack.addFixedComponents();
        ASSERT_EQ(order(), kFixedOrder);
    }
    // The units of the audio rack's main list, in list order.
    std::string processOrder() const
    {
        std::string text;
        for (const auto& entry : rack.audioRack()->mainList().audioEntries())
            text += letters().at(entry.unit->typeId());
        return text;
    }
};

TEST_F(DocumentRackTest, FixedUnitsComeInTheirOrderHiddenAndWithoutHistory)
{
    addFixed();
    EXPECT_FALSE(root.buffer().canUndo());
    EXPECT_TRUE(rack.fixedUnitsAdded());
    for (COMP::Component* u = rack.first(); u != nullptr; u = u->next())
        EXPECT_FALSE(u->isVisible()) << letters().at(u->typeId());
    EXPECT_EQ(rack.countNonFixComponents(), 0);
    // A second call adds nothing.
    rack.addFixedComponents();
    EXPECT_EQ(order(), kFixedOrder);

    // User units go in front of the preset volume unit; the amp analyser moves in front of
    // the first of them, and back in front of the second tape deck when the chain empties.
    COMP::Component* a = append(1000);
    append(3000);
    EXPECT_EQ(order(), "MNRVWIOTCUQ^ab|Z" "G");
    EXPECT_EQ(a->serial(), rack.serialCounter() - 100);
    EXPECT_EQ(processOrder(), "MNRVWIOTCUQ^ab|Z");
    rack.clearRack();
    EXPECT_EQ(order(), kFixedOrder);
    EXPECT_EQ(root.buffer().undoLabel(), "Clear Rack");
    ASSERT_TRUE(root.buffer().undo());
    EXPECT_EQ(order(), "MNRVWIOTCUQ^ab|ZG");
}

TEST_F(DocumentRackTest, EditsAreUndoneAndRedoneWithOneRebuildEach)
{
    struct Case {
        const char* what;
        std::function<void(DocumentRackTest&)> edit;
        const char* done;
        const char* label;
    };
    // Every case starts from the chain a, b, c.
    const Case cases[] = {
        {"append", [](DocumentRackTest& t) { t.append(7000); }, "abcd", "append d"},
        {"insert before b",
         [](DocumentRackTest& t) { t.rack.insertComponent(t.make(7000), true, t.find('b'), false, false, true, true); },
         "adbc", "insert d"},
        {"insert after b",
         [](DocumentRackTest& t) { t.rack.insertComponent(t.make(7000), true, t.find('b'), false, false, false, true); },
         "abdc", "insert d"},
        {"remove b", [](DocumentRackTest& t) { t.rack.removeComponent(t.find('b'), true); }, "ac", "Remove b"},
        {"remove without delete", [](DocumentRackTest& t) { t.rack.removeComponent(t.find('c'), false); }, "ab",
         "Remove c"},
        {"move a before c", [](DocumentRackTest& t) { t.rack.moveComponent(t.find('a'), t.find('c'), true); }, "bac",
         "move a"},
        {"move a after c", [](DocumentRackTest& t) { t.rack.moveComponent(t.find('a'), t.find('c'), false); }, "bca",
         "move a"},
        {"move a to the default place", [](DocumentRackTest& t) { t.rack.moveComponent(t.find('a'), nullptr, true); },
         "bca", "move a"},
        {"inserting a listed unit moves it",
         [](DocumentRackTest& t) { t.rack.insertComponent(t.find('c'), true, t.find('a'), false, false, true, true); },
         "cab", "move c"},
    };
    addFixed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rack.removeAllNonFixComponents();
        for (int32_t type : {1000, 3000, 5000})
            append(type);
        root.buffer().clearHistory();
        const std::string before = order();

        const int32_t rebuilds = rack.rebuildCount();
        c.edit(*this);
        EXPECT_EQ(chain(), c.done);
        EXPECT_EQ(root.buffer().undoLabel(), c.label);
        EXPECT_EQ(rack.rebuildCount(), rebuilds + 1);
        EXPECT_EQ(rack.structureChangeDepth(), 0u);
        // The audio rack runs the new chain.
        EXPECT_EQ(processOrder(), order().substr(0, order().size() - 1));
        const std::string after = order();

        ASSERT_TRUE(root.buffer().undo());
        EXPECT_EQ(order(), before);
        EXPECT_EQ(rack.rebuildCount(), rebuilds + 2);
        ASSERT_TRUE(root.buffer().redo());
        EXPECT_EQ(order(), after);
        EXPECT_EQ(rack.rebuildCount(), rebuilds + 3);
        EXPECT_EQ(rack.structureChangeDepth(), 0u);
    }
}

TEST_F(DocumentRackTest, InsertingAtItsOwnPlaceOrMovingWithoutAnyPlaceDoesNothing)
{
    COMP::Component* a = make(1000);
    rack.insertComponent(a, true, a, false, false, true, true);
    EXPECT_FALSE(rack.contains(a));
    EXPECT_FALSE(root.buffer().canUndo());
    // Before the fixed units exist a unit is appended, and a move has no default place.
    rack.appendComponent(a, true, false, true);
    append(3000);
    EXPECT_EQ(order(), "ab");
    root.buffer().clearHistory();
    rack.moveComponent(a, nullptr, true);
    EXPECT_EQ(order(), "ab");
    EXPECT_FALSE(root.buffer().canUndo());
}

TEST_F(DocumentRackTest, UndoneInsertionKeepsTheSwitchStateOfTheUndo)
{
    addFixed();
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        COMP::Component* d = make(7000);
        rack.insertComponent(d, on, nullptr, true, false, true, true);
        EXPECT_EQ(d->isSwitchedOff(), !on);
        ASSERT_TRUE(root.buffer().undo());
        EXPECT_FALSE(rack.contains(d));
        ASSERT_TRUE(root.buffer().redo());
        EXPECT_TRUE(rack.contains(d));
        EXPECT_EQ(d->isSwitchedOff(), !on);
        rack.removeComponent(d, true);
    }
}

TEST_F(DocumentRackTest, UndoneRemovalBringsTheSameUnitBackWithItsState)
{
    addFixed();
    auto* a = static_cast<Unit*>(append(1000));
    auto* b = static_cast<Unit*>(append(3000));
    a->binding().gain->setValue(0.8f);
    a->setPresetInfo("Crunch", "User", COMP::Component::kPresetUser);
    rack.removeComponent(a, true);
    EXPECT_EQ(chain(), "b");
    EXPECT_FALSE(rack.contains(a));
    // Changed while out of the rack: the undo restores the state at removal.
    a->binding().gain->setValue(0.1f);
    a->switchOff(false);
    ASSERT_TRUE(root.buffer().undo());
    EXPECT_EQ(a->next(), b);
    float gain = 0.0f;
    a->binding().gain->getValue(gain);
    EXPECT_FLOAT_EQ(gain, 0.8f);
    EXPECT_FALSE(a->isSwitchedOff());
    EXPECT_EQ(a->presetName(), "Crunch");
    EXPECT_TRUE(destroyed().empty());
}

TEST_F(DocumentRackTest, SplitComesWithItsPartnersAndLeavesEndFirst)
{
    addFixed();
    append(1000);
    append(3000);
    COMP::Component* split = make(8000);
    rack.insertComponent(split, true, find('b'), false, true, true, true);
    EXPECT_EQ(chain(), "aSmxb");
    EXPECT_EQ(rack.rebuildCount() > 0, true);
    ASSERT_TRUE(root.buffer().undo());
    EXPECT_EQ(chain(), "ab");
    ASSERT_TRUE(root.buffer().redo());
    EXPECT_EQ(chain(), "aSmxb");

    const int32_t rebuilds = rack.rebuildCount();
    rack.removeComponent(split, true);
    EXPECT_EQ(chain(), "ab");
    EXPECT_EQ(rack.rebuildCount(), rebuilds + 1);
    ASSERT_TRUE(root.buffer().undo());
    EXPECT_EQ(chain(), "aSmxb");
}

TEST_F(DocumentRackTest, UnitsAreFreedOnlyThroughDeferredDeletionAfterTheSwap)
{
    addFixed();
    append(1000);
    // An insertion undone and then dropped from the history: its unit is queued...
    append(7000);
    ASSERT_TRUE(root.buffer().undo());
    EXPECT_EQ(chain(), "a");
    root.buffer().clearHistory();
    settle();
    EXPECT_TRUE(destroyed().empty());
    EXPECT_EQ(root.components.pendingDeletions(), 1u);
    // ... and freed by the next rebuild, once new lists are swapped in.
    append(3000);
    EXPECT_EQ(destroyed(), "d");
    EXPECT_EQ(root.components.pendingDeletions(), 0u);

    // A removal with delete request whose step the history drops: the same way.
    rack.removeComponent(find('a'), true);
    EXPECT_EQ(destroyed(), "d");
    root.buffer().clearHistory();
    settle();
    EXPECT_EQ(destroyed(), "d");
    rack.rebuildAudioGraph(false);
    EXPECT_EQ(destroyed(), "da");
    EXPECT_EQ(chain(), "b");
}

TEST_F(DocumentRackTest, NestedBracketsRebuildOnceOnDoUndoAndRedo)
{
    addFixed();
    const int32_t rebuilds = rack.rebuildCount();
    {
        OVN::PM::UndoTransactionScope transaction(&rack, "bulk");
        rack.setCompilationSuppressed(true);
        rack.setCompilationSuppressed(true);
        append(1000);
        append(3000);
        rack.removeComponent(find('a'), true);
        rack.setCompilationSuppressed(false);
        EXPECT_EQ(rack.rebuildCount(), rebuilds);
        rack.setCompilationSuppressed(false);
    }
    EXPECT_EQ(rack.rebuildCount(), rebuilds + 1);
    EXPECT_EQ(chain(), "b");
    ASSERT_TRUE(root.buffer().undo());
    EXPECT_EQ(chain(), "");
    EXPECT_EQ(rack.rebuildCount(), rebuilds + 2);
    ASSERT_TRUE(root.buffer().redo());
    EXPECT_EQ(chain(), "b");
    EXPECT_EQ(rack.rebuildCount(), rebuilds + 3);
    EXPECT_EQ(rack.structureChangeDepth(), 0u);
}

TEST_F(DocumentRackTest, ContainerEditsRebuildOnceAndTheirUndoToo)
{
    addFixed();
    auto* box = static_cast<Box*>(append(90000));
    root.buffer().clearHistory();
    const int32_t rebuilds = rack.rebuildCount();
    box->insertChildWithUndo(box->createComponent(1000), nullptr, false, true);
    box->insertChildWithUndo(box->createComponent(3000), nullptr, false, true);
    EXPECT_EQ(order(*box), "ab");
    EXPECT_EQ(rack.rebuildCount(), rebuilds + 2);
    box->swapChild(box->first(), 7000, "", "");
    EXPECT_EQ(order(*box), "db");
    EXPECT_EQ(rack.rebuildCount(), rebuilds + 3);
    ASSERT_TRUE(root.buffer().undo());
    EXPECT_EQ(order(*box), "ab");
    EXPECT_EQ(rack.rebuildCount(), rebuilds + 4);
    ASSERT_TRUE(root.buffer().redo());
    EXPECT_EQ(rack.rebuildCount(), rebuilds + 5);
}

TEST_F(DocumentRackTest, DirectEditsAreNotRecordedAndRebuildOnce)
{
    addFixed();
    COMP::Component* split = make(8000);
    int32_t rebuilds = rack.rebuildCount();
    rack.insertComponentDirect(split, true, nullptr, true, true, true, true);
    EXPECT_EQ(chain(), "Smx");
    EXPECT_EQ(order(), "MNRVWIOTCUQ^Smx|ZG");
    EXPECT_EQ(rack.rebuildCount(), rebuilds + 1);
    EXPECT_FALSE(root.buffer().canUndo());
    EXPECT_FALSE(split->isSwitchedOff());

    rebuilds = rack.rebuildCount();
    rack.removeComponentDirect(split, true);
    EXPECT_EQ(chain(), "");
    EXPECT_EQ(rack.rebuildCount(), rebuilds + 1);
    EXPECT_FALSE(root.buffer().canUndo());
    // Freed by the rebuild's flush, partners first.
    EXPECT_EQ(destroyed(), "xmS");
}

TEST_F(DocumentRackTest, SampleRateReachesUnitsAndAudioRack)
{
    addFixed();
    auto* a = static_cast<Unit*>(append(1000));
    const int before = a->effect().prepares;
    rack.setSampleRate(48000.0f, 64);
    EXPECT_EQ(a->effect().prepares, before + 1);
    EXPECT_FALSE(a->isSwitchedOff());
    EXPECT_EQ(rack.audioRack()->internalBlockSize(), 64);
    EXPECT_EQ(rack.audioRack()->host(), &root);
    EXPECT_EQ(rack.wakeBackgroundWorker(), 0);
}

TEST_F(DocumentRackTest, RackChangedReachesTheCallbackOnce)
{
    addFixed();
    int calls = 0;
    rack.dispatchRackChanged();
    rack.setRackChangedCallback([&calls] { ++calls; });
    append(1000);
    rack.dispatchRackChanged();
    rack.dispatchRackChanged();
    EXPECT_EQ(calls, 1);
}

TEST_F(DocumentRackTest, StereoSwitchesFollowTheInputAsOneStep)
{
    addFixed();
    root.components.mono.insert(3000);
    COMP::Component* b = append(3000);
    COMP::Component* c = append(5000);
    EXPECT_FALSE(rack.isStereoInput());
    for (const char* id : {"LC", "RC"})
        rack.inOutUnit()->audio()->findParameter(id)->setValue(true);
    ASSERT_TRUE(rack.isStereoInput());
    root.buffer().clearHistory();
    rack.updateStereoParameters();
    EXPECT_TRUE(c->isStereo());
    EXPECT_FALSE(b->isStereo()); // its type starts in mono
    EXPECT_EQ(root.buffer().undoLabel(), "Update Stereo Parameters");
    ASSERT_TRUE(root.buffer().undo());
    EXPECT_FALSE(c->isStereo());
}

// ---- selection ----

class SelectionTest : public DocumentRackTest {
public:
    // Chain: a S m b x c (the split's paths hold b... here m divides a's path from b's).
    void SetUp() override
    {
        addFixed();
        append(1000);
        append(8000);
        append(5000);
        // b goes into the split's second path.
        rack.insertComponent(make(3000), true, find('x'), false, false, true, true);
        ASSERT_EQ(chain(), "aSmbxc");
    }
    std::string selected() const
    {
        std::string text;
        for (COMP::Component* u : rack.selection())
            text += letters().at(u->typeId());
        return text;
    }
    void click(char letter, bool ctrl = false, bool shift = false) { rack.selectByClick(find(letter), ctrl, shift); }
};

TEST_F(SelectionTest, ClicksFollowTheModifierRules)
{
    struct Click {
        char unit;
        bool ctrl, shift;
    };
    struct Case {
        const char* what;
        std::vector<Click> clicks;
        const char* selected;
    };
    const Case cases[] = {
        {"plain click", {{'a', false, false}}, "a"},
        {"plain click on the only selected unit deselects it", {{'a', false, false}, {'a', false, false}}, ""},
        {"divider selects the whole split", {{'m', false, false}}, "Smbx"},
        {"end selects the whole split", {{'x', false, false}}, "Smbx"},
        {"ctrl adds", {{'a', false, false}, {'c', true, false}}, "ac"},
        // Its partners go with the start; units in its paths stay.
        {"ctrl toggles a group off", {{'a', false, false}, {'m', true, false}, {'x', true, false}}, "ab"},
        {"plain click on one of several keeps only it", {{'a', false, false}, {'c', true, false}, {'c', false, false}},
         "c"},
        {"shift runs from the first selected", {{'a', false, false}, {'c', false, true}}, "aSmbxc"},
        {"shift before the first runs to the last", {{'c', false, false}, {'b', true, false}, {'a', false, true}},
         "aSmbx"},
        {"fixed unit changes nothing", {{'a', false, false}, {'|', false, false}}, "a"},
        {"shift without selection is a plain click", {{'b', false, true}}, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rack.clearSelection();
        for (const Click& k : c.clicks)
            click(k.unit, k.ctrl, k.shift);
        EXPECT_EQ(selected(), c.selected);
    }
}

TEST_F(SelectionTest, AnchorIsTheClickedUnitAndFixedClicksLeaveIt)
{
    click('m');
    EXPECT_EQ(rack.selectionAnchor(), find('m'));
    click('Q');
    EXPECT_EQ(rack.selectionAnchor(), find('m'));
    // Hidden units are refused too.
    find('c')->setVisible(false);
    click('c');
    EXPECT_EQ(selected(), "Smbx");
    EXPECT_EQ(rack.selectionAnchor(), find('m'));
}

TEST_F(SelectionTest, SelectAllLeavesFixedUnitsOutAndLeavingUnitsDeselectThemselves)
{
    rack.takeRackChanged();
    rack.selectAll();
    EXPECT_EQ(selected(), "aSmbxc");
    EXPECT_TRUE(rack.takeRackChanged());
    rack.removeComponent(find('S'), true);
    EXPECT_EQ(selected(), "abc");
}

TEST_F(SelectionTest, ShiftIntoAnotherListIsAPlainClick)
{
    auto* box = static_cast<Box*>(append(90000));
    box->insertChildWithUndo(box->createComponent(7000), nullptr, false, true);
    click('a');
    rack.selectByClick(box->first(), false, true);
    ASSERT_EQ(rack.selection().size(), 1u);
    EXPECT_EQ(rack.selection().front(), box->first());
}

TEST_F(SelectionTest, PositionQueries)
{
    const struct {
        char unit;
        int32_t all, user;
    } cases[] = {{'M', 0, 0}, {'a', 12, 0}, {'m', 14, 2}, {'c', 17, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(rack.indexOfComponent(find(c.unit), false), c.all);
        if (!find(c.unit)->isFix()) {
            EXPECT_EQ(rack.indexOfComponent(find(c.unit), true), c.user);
            EXPECT_EQ(rack.componentAt(c.user, true), find(c.unit));
        }
        EXPECT_EQ(rack.componentAt(c.all, false), find(c.unit));
    }
    COMP::Component* loose = make(7000);
    EXPECT_EQ(rack.indexOfComponent(loose, false), 0);
    EXPECT_EQ(rack.componentAt(6, true), nullptr);
    EXPECT_EQ(rack.countNonFixComponents(), 6);
    EXPECT_EQ(rack.nextComponent(find('a'), false), find('S'));
    EXPECT_EQ(rack.previousComponent(find('S'), false), find('a'));
    static_cast<Unit*>(find('S'))->binding().processes = false;
    EXPECT_EQ(rack.previousComponent(find('m'), true), find('a'));
    EXPECT_EQ(rack.nextComponent(find('a'), true), find('m'));
    delete loose;
}

// ---- document lock ----

std::string lockState(DB::DocumentLock& lock)
{
    return std::async(std::launch::async, [&lock] {
               if (lock.try_lock()) {
                   lock.unlock();
                   return std::string("free");
               }
               if (lock.try_lock_shared()) {
                   lock.unlock_shared();
                   return std::string("shared");
               }
               return std::string("exclusive");
           })
        .get();
}

TEST(DocumentLockTest, NestsOnTheHoldingThreadAndExcludesOthers)
{
    DB::DocumentLock lock;
    lock.lock();
    lock.lock_shared(); // a reader nested in a write passes
    lock.lock();
    EXPECT_TRUE(lock.isHeldExclusivelyByCaller());
    EXPECT_EQ(lockState(lock), "exclusive");
    lock.unlock();
    lock.unlock_shared();
    EXPECT_EQ(lockState(lock), "exclusive");
    lock.unlock();
    EXPECT_EQ(lockState(lock), "free");

    lock.lock_shared();
    lock.lock_shared();
    EXPECT_EQ(lockState(lock), "shared");
    lock.unlock_shared();
    EXPECT_EQ(lockState(lock), "shared");
    lock.unlock_shared();
    EXPECT_EQ(lockState(lock), "free");
}

TEST(DocumentLockTest, WriterWaitsForReadersAndGoesFirst)
{
    DB::DocumentLock lock;
    lock.lock_shared();
    std::promise<void> writing;
    std::thread writer([&] {
        lock.lock();
        writing.set_value();
        lock.unlock();
    });
    auto done = writing.get_future();
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    lock.unlock_shared();
    done.wait();
    writer.join();
    EXPECT_EQ(lockState(lock), "free");
}

} // namespace

namespace {

using namespace vt_test::docrack;

class InsertOfTypeTest : public SelectionTest {};

TEST_F(InsertOfTypeTest, BrowserInsertionAppendsOrReplacesTheSelection)
{
    struct Case {
        const char* what;
        std::vector<char> select;
        const char* chain;
        const char* selected;
    };
    // Chain a S m b x c; the browser inserts a d.
    const Case cases[] = {
        {"no selection appends", {}, "aSmbxcd", ""},
        {"one unit is replaced in place", {'c'}, "aSmbxd", "d"},
        {"a selected split is replaced whole", {'m'}, "adc", "d"},
        {"several units are replaced at the first", {'a', 'c'}, "dSmbx", "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rack.clearSelection();
        for (char letter : c.select)
            click(letter, true);
        const std::string before = order();
        rack.insertComponentOfType(7000, "", "");
        EXPECT_EQ(chain(), c.chain);
        EXPECT_EQ(selected(), c.selected);
        EXPECT_EQ(root.buffer().undoLabel(), "Insert Component");
        ASSERT_TRUE(root.buffer().undo());
        EXPECT_EQ(order(), before);
    }
    // One selected unit of the same type takes the preset instead.
    rack.clearSelection();
    click('a');
    root.components.presets.calls.clear();
    rack.insertComponentOfType(1000, "Clean", "Bank");
    EXPECT_EQ(chain(), "aSmbxc");
    EXPECT_EQ(root.components.presets.calls, (std::vector<std::string>{"load Bank/Clean"}));
}

} // namespace
