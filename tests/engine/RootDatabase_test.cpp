// The root database: creation and tear-down of its parts, sample rate and block size, instance
// numbers, the shared undo buffer, lock kinds of undoable commands and parameter edit records.

#include "engine/database/BlockingUndoSubscriber.h"
#include "engine/database/Database.h"
#include "engine/database/DatabaseCreator.h"
#include "engine/database/DatabaseServices.h"
#include "engine/database/SoundDatabase.h"
#include "engine/database/UIDatabase.h"
#include "engine/parameters/EffectValueChangeAdaptorDouble.h"
#include "engine/parameters/IdentityValueConverter.h"
#include "engine/parameters/BoolValueConverter.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterUndoRecord.h"
#include "engine/tools/Toolbox.h"
#include "sound/undo/UndoBuffer.h"
#include "sound/undo/UndoCommand.h"
#include "support/ComponentFakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <stdexcept>
#include <tuple>

using namespace OVN::VLTR;
using vt_test::FakeComponents;
using vt_test::FakeControl;
using vt_test::FakeEffect;
using vt_test::FakeOwner;

namespace {

std::vector<std::string>* g_log = nullptr;
void log(const std::string& entry)
{
    if (g_log != nullptr)
        g_log->push_back(entry);
}

class FakeFoot : public DB::FootControllerInterface {
public:
    explicit FakeFoot(std::string name) : name(std::move(name)) {}
    ~FakeFoot() override { log(name + " destroyed"); }
    void setSampleRate(float rate) override { log(name + " rate " + std::to_string(int(rate))); }
    void connect(DB::DatabaseInstrument*) override { log(name + " connect"); }
    void stop() override { log(name + " stop"); }
    std::string name;
};

class FakeUI : public DB::UIDatabase {
public:
    void emitMessage(const std::string& text, const std::string& title) override
    {
        messages.push_back({text, title});
    }
    std::vector<std::pair<std::string, std::string>> messages;
};

class FakeFactory : public DB::DatabaseFactory {
public:
    std::unique_ptr<DB::FootControllerInterface> newStompvane2Interface() override
    {
        log("stompvane2");
        return std::make_unique<FakeFoot>("sv2");
    }
    std::unique_ptr<DB::FootControllerInterface> newStompvane3Interface() override
    {
        log("stompvane3");
        return std::make_unique<FakeFoot>("sv3");
    }
    std::unique_ptr<DB::UIDatabase> newUIDatabase() override
    {
        log("ui");
        if (!withUI)
            return nullptr;
        auto ui = std::make_unique<FakeUI>();
        lastUI = ui.get();
        return ui;
    }
    std::unique_ptr<DB::RealTimeControlDatabase> newRealTimeControlDatabase() override
    {
        log("control");
        return std::make_unique<FakeControl>();
    }
    void prepareRealTimeControlDatabase(DB::RealTimeControlDatabase&, DB::SoundDatabase&) override
    {
        log("prepare control");
    }
    void clearEventDatabase(DB::RealTimeControlDatabase&) override { log("clear events"); }
    std::unique_ptr<DB::ComponentsDatabase> newComponentsDatabaseVT() override
    {
        log("components");
        return std::make_unique<FakeComponents>();
    }
    void startComponentsDatabase(DB::ComponentsDatabase&) override { log("start components"); }
    void shutdownComponentsDatabase(DB::ComponentsDatabase&) override { log("shutdown components"); }
    void initializeSoundTaxonomy() override { log("taxonomy"); }

    bool withUI = true;
    FakeUI* lastUI = nullptr;
};

struct RootFixture : ::testing::Test {
    RootFixture()
    {
        g_log = &entries;
        DB::Database::setFactory(&factory);
    }
    ~RootFixture() override
    {
        DB::Database::setFactory(nullptr);
        g_log = nullptr;
    }
    std::vector<std::string> entries;
    FakeFactory factory;
};

TEST_F(RootFixture, InitializeCreatesPartsInOrderAndLinksThem)
{
    DB::Database root;
    root.initialize();
    EXPECT_EQ(entries, (std::vector<std::string>{"stompvane2", "stompvane3", "ui", "control", "prepare control",
                                                 "components", "start components", "sv2 rate 88200",
                                                 "sv3 rate 88200", "taxonomy"}));
    EXPECT_TRUE(root.isInitialized());
    EXPECT_EQ(root.sampleRate(), 88200.0f);
    EXPECT_EQ(root.blockSize(), 128);
    EXPECT_EQ(root.database(), &root);
    for (DB::DatabaseOwner* child : std::initializer_list<DB::DatabaseOwner*>{
             root.uiDatabase(), root.soundDatabase(), root.componentsDatabase(), root.realTimeControlDatabase(),
             &root.soundDatabase()->rack()})
        EXPECT_EQ(child->database(), &root);
    EXPECT_EQ(root.soundDatabase()->rack().prepareCount(), 1);
    ASSERT_NE(root.undoBuffer(), nullptr);
    EXPECT_TRUE(root.undoBuffer()->isRecording());
    EXPECT_EQ(root.channelSetting(), 2);
    // Without an instrument the engine is not ready.
    EXPECT_EQ(root.soundDatabase()->enginePowerState(), DB::SoundDatabase::kPowerNotReady);
}

TEST_F(RootFixture, SampleRateReachesControllersAndRackOnlyWhenChanged)
{
    DB::Database root;
    root.setSampleRate(88200.0f, 128); // stored before the parts exist
    root.initialize();
    DB::Rack& rack = root.soundDatabase()->rack();
    EXPECT_EQ(rack.prepareCount(), 0);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "sv2 rate 88200"), 0);

    root.setSampleRate(88200.0f, 128);
    EXPECT_EQ(rack.prepareCount(), 0);
    root.setSampleRate(48000.0f, 128);
    EXPECT_EQ(rack.prepareCount(), 1);
    EXPECT_EQ(entries.back(), "sv3 rate 48000");
    root.setSampleRate(48000.0f, 64);
    EXPECT_EQ(rack.prepareCount(), 2);
    EXPECT_EQ(root.blockSize(), 64);
}

TEST_F(RootFixture, ShutdownOrderAndDestruction)
{
    {
        DB::Database never;
        never.shutdownIfInitialized();
        EXPECT_TRUE(entries.empty());
    }
    DB::Database root;
    root.initialize();
    entries.clear();
    root.shutdownIfInitialized();
    EXPECT_EQ(entries, (std::vector<std::string>{"clear events", "shutdown components", "sv2 stop", "sv3 stop",
                                                 "sv2 destroyed", "sv3 destroyed"}));
    EXPECT_FALSE(root.isInitialized());
    EXPECT_EQ(root.soundDatabase()->storedEnginePowerState(), 0);
    entries.clear();
    root.shutdownIfInitialized();
    EXPECT_TRUE(entries.empty());

    // Destroyed without shutdown: the components database is still shut down.
    entries.clear();
    {
        DB::Database other;
        other.initialize();
        entries.clear();
    }
    EXPECT_EQ(entries.front(), "shutdown components");
}

TEST_F(RootFixture, InstanceNumbersFollowTheLiveCount)
{
    const int32_t base = DB::Database::liveCount();
    auto first = std::make_unique<DB::Database>();
    auto second = std::make_unique<DB::Database>();
    EXPECT_EQ(first->instanceNumber(), base);
    EXPECT_EQ(second->instanceNumber(), base + 1);
    first.reset();
    DB::Database third;
    EXPECT_EQ(third.instanceNumber(), base + 1);
}

// A command that runs a check during its first execution.
class ProbeCommand : public OVN::PM::UndoCommand {
public:
    ProbeCommand(std::string label, std::function<void()> probe) : UndoCommand(std::move(label)), probe(std::move(probe)) {}
    bool execute(bool, int reason) override
    {
        if (reason == kFirstExecution && probe)
            probe();
        return true;
    }
    std::function<void()> probe;
};

// A subscriber linked to a root, as the rack databases are.
class Subscriber : public DB::BlockingUndoSubscriber {
public:
    explicit Subscriber(DB::Database* root) : root(root) {}
    DB::Database* rootDatabase() override { return root; }
    DB::Database* root;
};

// "exclusive", "shared" or "free": what another thread can take of the document lock.
std::string documentLockState(DB::DocumentLock& lock)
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

TEST_F(RootFixture, CommandsRunUnderTheLocksOfTheirKind)
{
    DB::Database root;
    root.initialize();
    Subscriber subscriber(&root);
    EXPECT_EQ(subscriber.undoBuffer(), root.undoBuffer());
    const std::pair<int, const char*> cases[] = {{0, "shared"},    {1, "exclusive"}, {2, "free"},
                                                 {3, "shared"},    {4, "shared"},    {5, "exclusive"},
                                                 {6, "free"},      {9, "free"}};
    for (const auto& [kind, expected] : cases) {
        std::string seen;
        subscriber.executeCommand(std::make_unique<ProbeCommand>("probe", [&] {
                                      seen = documentLockState(root.soundDatabase()->rack().documentLock());
                                  }),
                                  kind);
        EXPECT_EQ(seen, expected) << "kind " << kind;
        EXPECT_EQ(documentLockState(root.soundDatabase()->rack().documentLock()), "free");
    }
}

TEST_F(RootFixture, UndoSystemErrorIsReportedOnceAndClearsTheHistory)
{
    for (bool withUI : {true, false}) {
        factory.withUI = withUI;
        factory.lastUI = nullptr;
        DB::Database root;
        root.initialize();
        Subscriber subscriber(&root);
        subscriber.executeCommand(std::make_unique<ProbeCommand>("first", nullptr), 4);
        ASSERT_TRUE(root.undoBuffer()->canUndo());
        // A command submitted while another executes makes the strict buffer raise its error.
        subscriber.executeCommand(std::make_unique<ProbeCommand>("outer", [&] {
                                      subscriber.executeCommand(std::make_unique<ProbeCommand>("Nested Edit", nullptr), 6);
                                  }),
                                  4);
        EXPECT_FALSE(root.undoBuffer()->canUndo());
        EXPECT_FALSE(root.undoBuffer()->canRedo());
        if (withUI) {
            ASSERT_EQ(factory.lastUI->messages.size(), 1u);
            EXPECT_NE(factory.lastUI->messages[0].first.find("The Command Nested Edit has caused"), std::string::npos);
            EXPECT_EQ(factory.lastUI->messages[0].second, "Error");
        }
    }
}

TEST_F(RootFixture, ClearUndoHistoryOnlyWhenPending)
{
    DB::Database root;
    root.initialize();
    Subscriber subscriber(&root);
    subscriber.executeCommand(std::make_unique<ProbeCommand>("a", nullptr), 4);
    root.clearUndoHistoryIfPending();
    EXPECT_TRUE(root.undoBuffer()->canUndo());
    root.setClearUndoHistoryPending(true);
    root.clearUndoHistoryIfPending();
    EXPECT_FALSE(root.undoBuffer()->canUndo());
    EXPECT_FALSE(root.isClearUndoHistoryPending());
}

TEST_F(RootFixture, CreatorOwnsTheRoot)
{
    const int32_t base = DB::Database::liveCount();
    DB::DatabaseCreator creator;
    creator.createDatabase();
    ASSERT_NE(creator.database(), nullptr);
    creator.initializeDatabase(nullptr);
    EXPECT_TRUE(creator.database()->isInitialized());
    entries.clear();
    creator.destroyDatabase();
    EXPECT_EQ(creator.database(), nullptr);
    EXPECT_EQ(DB::Database::liveCount(), base);
    EXPECT_EQ(entries.front(), "clear events");
}

TEST(Toolbox, CropStringAppendEllipsis)
{
    using TOOLS::Toolbox;
    const std::string ae = "\xC3\xA4"; // one code point, two bytes
    std::string tenAe;
    for (int i = 0; i < 10; ++i)
        tenAe += ae;
    const std::tuple<std::string, size_t, std::string> cases[] = {
        {"Volume", 18, "Volume"},
        {"Feedback Delay Time Left", 18, "Feedback Delay ..."},
        {"Eighteen Chars Abc", 18, "Eighteen Chars Abc"},
        {"Nineteen Chars Abcd", 18, "Nineteen Chars ..."},
        {tenAe, 10, tenAe},
        {tenAe, 9, tenAe.substr(0, 12) + "..."},
    };
    for (const auto& [in, maximum, out] : cases)
        EXPECT_EQ(Toolbox::cropStringAppendEllipsis(in, maximum), out) << in << " " << maximum;
    for (const char* bad : {"\x80", "a\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        try {
            Toolbox::cropStringAppendEllipsis(bad, 18);
            ADD_FAILURE() << "accepted malformed text";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Invalid UTF-8 sequence encountered while trying to encode UTF-32 character");
        }
    }
}

using GainAdaptor = COMP::EffectValueChangeAdaptorDouble<FakeEffect, COMP::IdentityValueConverter>;
using OnAdaptor = COMP::EffectValueChangeAdaptorDouble<FakeEffect, COMP::BoolValueConverter>;

struct EditFixture : ::testing::Test {
    EditFixture()
    {
        DB::Database::setFactory(nullptr);
        root.initialize();
        volume.setValueAdaptor(new GainAdaptor(&FakeEffect::setGain, &FakeEffect::getGain, {}, 0.5f));
        volume.addFlags(COMP::ParameterBase::owns_adaptor);
        on.setValueAdaptor(new OnAdaptor(&FakeEffect::setOn, &FakeEffect::getOn));
        on.addFlags(COMP::ParameterBase::owns_adaptor);
        for (COMP::ParameterBase* p : {static_cast<COMP::ParameterBase*>(&volume), static_cast<COMP::ParameterBase*>(&longName), static_cast<COMP::ParameterBase*>(&on)})
            DB::DatabaseOwner::attachRoot(p, &root);
        longName.setValueAdaptor(new GainAdaptor(&FakeEffect::setGain, &FakeEffect::getGain, {}, 0.5f));
        longName.addFlags(COMP::ParameterBase::owns_adaptor);
    }
    DB::Database root;
    FakeEffect effect;
    FakeOwner owner{&effect};
    COMP::Parameter<float> volume{"Volume", "V", &owner};
    COMP::Parameter<float> longName{"Feedback Delay Time Left", "F", &owner};
    COMP::Parameter<bool> on{"On", "On", &owner};
};

TEST_F(EditFixture, OneEditGivesOneUndoStep)
{
    OVN::PM::UndoBuffer& buffer = *root.undoBuffer();
    volume.setValue(0.4f);
    EXPECT_FALSE(buffer.canUndo());
    volume.beginEdit();
    volume.setValue(0.55f);
    volume.setValue(0.7f);
    volume.endEdit();
    ASSERT_TRUE(buffer.canUndo());
    EXPECT_EQ(buffer.undoLabel(), "Modify Volume");
    EXPECT_TRUE(buffer.undo());
    EXPECT_FLOAT_EQ(volume.currentValue(), 0.4f);
    EXPECT_FALSE(buffer.canUndo());
    EXPECT_TRUE(buffer.redo());
    EXPECT_FLOAT_EQ(volume.currentValue(), 0.7f);

    // An edit that changes nothing leaves no step; a long name is cropped in the title.
    volume.beginEdit();
    volume.endEdit();
    EXPECT_EQ(buffer.undoLabel(), "Modify Volume");
    longName.beginEdit();
    longName.setValue(0.9f);
    longName.endEdit();
    EXPECT_EQ(buffer.undoLabel(), "Modify Feedback Delay ...");
}

TEST_F(EditFixture, RecordThatSetsAtOnceAndMergeRules)
{
    on.setValue(false);
    root.executeCommand(std::make_unique<GUI::ParameterUndoRecord<bool>>(&on, true), 4);
    EXPECT_TRUE(on.currentValue());
    EXPECT_TRUE(root.undoBuffer()->undo());
    EXPECT_FALSE(on.currentValue());

    GUI::ParameterUndoRecordNoDo<float> a(&volume, 0.1f), b(&volume, 0.2f), c(&longName, 0.3f);
    EXPECT_TRUE(a.canMergeWith(b));
    EXPECT_FALSE(a.canMergeWith(c));
    EXPECT_EQ(a.mergeKind(), 17268);
}

} // namespace
