#include "UndoTestSupport.h"

#include "sound/undo/UndoListener.h"
#include "sound/undo/UndoSyncError.h"
#include "sound/undo/UndoTransaction.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

using namespace OVN::PM;
using undotest::Journal;
using undotest::SetValue;
using undotest::Subscriber;

class UndoBufferTest : public testing::Test {
protected:
    UndoBufferTest() { buffer->setRecording(true); }
    ~UndoBufferTest() override
    {
        buffer.reset();
        EXPECT_EQ(undotest::g_liveCommands.load(), 0) << "commands outlived their buffer";
    }

    // Submits outside any transaction scope, with the buffer locked as every submission is.
    bool submitAlone(std::unique_ptr<UndoCommand> command)
    {
        buffer->lock();
        bool filed = false;
        try {
            filed = subscriber.executeCommand(std::move(command));
        } catch (...) {
            buffer->unlock();
            throw;
        }
        buffer->unlock();
        return filed;
    }

    // Another thread can take the lock, so nothing was left locked.
    void expectUnlocked()
    {
        bool locked = false;
        std::thread([&] {
            buffer->lock();
            locked = true;
            buffer->unlock();
        }).join();
        EXPECT_TRUE(locked);
    }

    Journal journal;
    std::unique_ptr<UndoBuffer> buffer = std::make_unique<UndoBuffer>();
    Subscriber subscriber{*buffer};
    int value = 0;
};

TEST_F(UndoBufferTest, UndoAndRedoWalkTheHistory)
{
    EXPECT_EQ(buffer->undoLabel(), "Error!");
    EXPECT_EQ(buffer->redoLabel(), "Error!");
    for (int i = 1; i <= 3; ++i)
        undotest::edit(subscriber, "Modify " + std::to_string(i), &value, i * 10);
    EXPECT_EQ(value, 30);
    // Each entry is a transaction holding one command: 2 x 80 bytes.
    EXPECT_EQ(buffer->memoryInUse(), 3 * 160);

    EXPECT_EQ(buffer->undoLabel(), "Modify 3");
    EXPECT_TRUE(buffer->undo());
    EXPECT_EQ(value, 20);
    EXPECT_EQ(buffer->undoLabel(), "Modify 2");
    EXPECT_EQ(buffer->redoLabel(), "Modify 3");
    EXPECT_TRUE(buffer->undo());
    EXPECT_TRUE(buffer->undo());
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(buffer->canUndo());
    EXPECT_FALSE(buffer->undo());
    EXPECT_EQ(buffer->undoLabel(), "Error!");

    EXPECT_TRUE(buffer->redo());
    EXPECT_TRUE(buffer->redo());
    EXPECT_EQ(value, 20);
    EXPECT_EQ(buffer->redoLabel(), "Modify 3");
    EXPECT_TRUE(buffer->redo());
    EXPECT_EQ(value, 30);
    EXPECT_FALSE(buffer->canRedo());

    buffer->clear();
    EXPECT_FALSE(buffer->canUndo());
    EXPECT_EQ(buffer->memoryInUse(), 0);
}

TEST_F(UndoBufferTest, CommandStateFlagsFollowItsLife)
{
    auto owned = std::make_unique<SetValue>(&value, 5, "Set");
    SetValue* command = owned.get();
    EXPECT_EQ(command->stateFlags(), UndoCommand::kStateCreated);
    submitAlone(std::move(owned));
    EXPECT_EQ(command->stateFlags(), 1u | 2u | 4u);
    EXPECT_TRUE(command->isApplied());
    EXPECT_EQ(command->buffer(), buffer.get());
    EXPECT_EQ(command->subscriber(), &subscriber);
    buffer->undo();
    EXPECT_EQ(command->stateFlags(), 1u | 2u | 4u | 8u);
    EXPECT_TRUE(command->isReverted());
}

// Failed first executions and failed undo steps leave the history as it was.
TEST_F(UndoBufferTest, FailuresAreRolledBackAndNotFiled)
{
    undotest::edit(subscriber, "Keep", &value, 1);
    undotest::edit(subscriber, "Undone", &value, 2);
    buffer->undo();
    const int memoryBefore = buffer->memoryInUse();

    auto failing = std::make_unique<SetValue>(&value, 9, "Fails", &journal);
    failing->failForward = true;
    EXPECT_FALSE(submitAlone(std::move(failing)));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(journal.events(), (std::vector<std::string>{"do Fails 0", "undo Fails 1", "discard Fails", "destroy Fails"}));
    EXPECT_EQ(buffer->undoLabel(), "Keep");
    EXPECT_EQ(buffer->redoLabel(), "Undone"); // the redo list stays
    EXPECT_EQ(buffer->memoryInUse(), memoryBefore);

    journal.reset();
    auto unprepared = std::make_unique<SetValue>(&value, 9, "Unprepared", &journal);
    unprepared->failPrepare = true;
    EXPECT_FALSE(submitAlone(std::move(unprepared)));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(journal.events(), (std::vector<std::string>{"discard Unprepared", "destroy Unprepared"}));
    EXPECT_EQ(buffer->memoryInUse(), memoryBefore);

    // An undo that fails is re-applied at once and stays where it was.
    journal.reset();
    auto stubborn = std::make_unique<SetValue>(&value, 7, "Stubborn", &journal);
    stubborn->failBackward = true;
    EXPECT_TRUE(submitAlone(std::move(stubborn)));
    EXPECT_FALSE(buffer->undo());
    EXPECT_EQ(value, 7);
    EXPECT_EQ(buffer->undoLabel(), "Stubborn");
    EXPECT_FALSE(buffer->canRedo()); // filing it dropped the redo list
    EXPECT_EQ(journal.events(), (std::vector<std::string>{"do Stubborn 0", "undo Stubborn 1", "do Stubborn 2"}));
}

// A run of like changes outside any scope keeps its first and its latest change.
TEST_F(UndoBufferTest, LikeChangesMergeIntoOneEntry)
{
    for (int v : {1, 2, 3})
        EXPECT_TRUE(submitAlone(std::make_unique<SetValue>(&value, v, "Gain", &journal, true)));
    EXPECT_EQ(value, 3);
    EXPECT_TRUE(journal.contains("destroy Gain")); // the middle change
    EXPECT_EQ(buffer->undoLabel(), "Gain");

    EXPECT_TRUE(buffer->undo());
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(buffer->canUndo());
    EXPECT_TRUE(buffer->redo());
    EXPECT_EQ(value, 3);

    // Another target, another label or a plain command ends the run.
    int other = 0;
    submitAlone(std::make_unique<SetValue>(&other, 1, "Gain", nullptr, true));
    submitAlone(std::make_unique<SetValue>(&other, 2, "Pan", nullptr, true));
    submitAlone(std::make_unique<SetValue>(&other, 3, "Plain"));
    submitAlone(std::make_unique<SetValue>(&other, 4, "Pan", nullptr, true));
    EXPECT_EQ(undotest::undoLabels(*buffer), (std::vector<std::string>{"Pan", "Plain", "Pan", "Gain", "Gain"}));
}

TEST_F(UndoBufferTest, LikeChangesInSeparateScopesStaySeparate)
{
    for (int v : {1, 2, 3}) {
        UndoTransactionScope scope(&subscriber, "Modify Gain");
        subscriber.executeCommand(std::make_unique<SetValue>(&value, v, "Gain", nullptr, true));
    }
    EXPECT_EQ(undotest::undoLabels(*buffer).size(), 3u);
    buffer->undo();
    EXPECT_EQ(value, 2);
}

TEST_F(UndoBufferTest, UnrecordedCommandsRunOnceAndAreDestroyed)
{
    undotest::edit(subscriber, "Keep", &value, 1);
    struct Case {
        const char* name;
        bool subscriberRecords;
        bool bufferRecords;
    };
    for (const Case& c : {Case{"record flag off", false, true}, Case{"recording off", true, false}}) {
        journal.reset();
        subscriber.setUndoRecording(c.subscriberRecords);
        buffer->setRecording(c.bufferRecords);
        {
            UndoTransactionScope scope(&subscriber, "Hidden");
            EXPECT_FALSE(subscriber.executeCommand(std::make_unique<SetValue>(&value, 5, "Hidden", &journal)));
        }
        EXPECT_EQ(value, 5) << c.name;
        EXPECT_EQ(journal.events(), (std::vector<std::string>{"do Hidden 0", "discard Hidden", "destroy Hidden"})) << c.name;
        EXPECT_EQ(buffer->undoLabel(), "Keep") << c.name;
        EXPECT_FALSE(buffer->canRedo()) << c.name;
        subscriber.setUndoRecording(true);
        buffer->setRecording(true);
        value = 1;
    }
}

// A command submitted from inside another command's execution runs once and is destroyed; in
// strict mode the submitter learns of it through UndoSyncError.
TEST_F(UndoBufferTest, NestedSubmissionRaisesSyncErrorInStrictMode)
{
    for (bool strict : {true, false}) {
        journal.reset();
        buffer->setStrictMode(strict);
        int inner = 0;
        std::string caught;
        int nestedResult = -1; // unset
        auto outer = std::make_unique<SetValue>(&value, 1, "Outer", &journal);
        outer->onExecute = [&](bool, int reason) {
            if (reason != UndoCommand::kFirstExecution)
                return;
            try {
                nestedResult = subscriber.executeCommand(std::make_unique<SetValue>(&inner, 5, "Inner", &journal));
            } catch (const UndoSyncError& error) {
                caught = error.label();
            }
        };
        EXPECT_TRUE(submitAlone(std::move(outer)));
        EXPECT_EQ(caught, strict ? "Inner" : "");
        EXPECT_EQ(nestedResult, strict ? -1 : 0);
        EXPECT_EQ(inner, 5);
        EXPECT_TRUE(journal.contains("destroy Inner"));
        EXPECT_EQ(buffer->undoLabel(), "Outer");
        buffer->undo();
        EXPECT_EQ(inner, 5); // the nested change is not part of the history
        buffer->clear();
    }
}

TEST_F(UndoBufferTest, NestedScopesFormOneEntryUnderTheOuterLabel)
{
    int a = 0;
    int b = 0;
    UndoTransaction* first = nullptr;
    {
        UndoTransactionScope outer(&subscriber, "Move Component");
        auto transaction = std::make_unique<UndoTransaction>();
        first = transaction.get();
        EXPECT_TRUE(buffer->openTransaction(std::move(transaction)));
        subscriber.executeCommand(std::make_unique<SetValue>(&a, 1, "A"));
        buffer->commitTransaction();
        {
            UndoTransactionScope inner(&subscriber, "Inner label is dropped");
            subscriber.executeCommand(std::make_unique<SetValue>(&b, 2, "B"));
        }
    }
    EXPECT_EQ(undotest::undoLabels(*buffer), (std::vector<std::string>{"Move Component"}));
    UndoTransaction* entry = first->enclosingTransaction();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->label(), "Move Component");
    EXPECT_EQ(entry->size(), 2u);

    const struct {
        int kind;
        const char* text;
    } dumps[] = {
        {2, "Move Component\n..<unspecified>\n....A\n..<unspecified>\n....B\n"},
        {1, "Move Component\n..<unspecified>\n....B\n..<unspecified>\n....A\n"},
        {0, ""},
    };
    for (const auto& d : dumps) {
        testing::internal::CaptureStdout();
        entry->dump(d.kind, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), d.text) << d.kind;
    }

    EXPECT_TRUE(buffer->undo());
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(buffer->redo());
    EXPECT_EQ(a + b, 3);
}

TEST_F(UndoBufferTest, ClearInsideScopeWaitsForOutermostScope)
{
    undotest::edit(subscriber, "Earlier", &value, 1);
    {
        UndoTransactionScope outer(&subscriber, "Outer");
        {
            UndoTransactionScope inner(&subscriber, "Inner");
            subscriber.executeCommand(std::make_unique<SetValue>(&value, 2, "Two", &journal));
            buffer->clear();
        }
        EXPECT_TRUE(buffer->canUndo());
        EXPECT_FALSE(journal.contains("destroy Two"));
        subscriber.executeCommand(std::make_unique<SetValue>(&value, 3, "Three", &journal));
    }
    EXPECT_FALSE(buffer->canUndo());
    EXPECT_TRUE(journal.contains("destroy Two"));
    EXPECT_TRUE(journal.contains("destroy Three"));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(buffer->memoryInUse(), 0);
}

// A command that clears the history while it executes (as the error handling of the rack
// does) must not be destroyed under its own feet: the clear runs once the execution is over.
TEST_F(UndoBufferTest, ClearDuringExecutionWaitsForItsEnd)
{
    undotest::edit(subscriber, "Earlier", &value, 1);
    auto clearing = std::make_unique<SetValue>(&value, 2, "Clearing", &journal);
    clearing->onExecute = [this](bool, int) { buffer->clear(); };
    EXPECT_TRUE(submitAlone(std::move(clearing)));
    EXPECT_EQ(journal.events(), (std::vector<std::string>{"do Clearing 0", "discard Clearing", "destroy Clearing"}));
    EXPECT_FALSE(buffer->canUndo());

    // The same during an undo step.
    undotest::edit(subscriber, "Plain", &value, 3);
    auto clearingOnUndo = std::make_unique<SetValue>(&value, 4, "Clears on undo", &journal);
    clearingOnUndo->onExecute = [this](bool forward, int) {
        if (!forward)
            buffer->clear();
    };
    submitAlone(std::move(clearingOnUndo));
    EXPECT_TRUE(buffer->undo());
    EXPECT_FALSE(buffer->canUndo());
    EXPECT_FALSE(buffer->canRedo());
    EXPECT_EQ(value, 3);
}

TEST_F(UndoBufferTest, PairedLabelEntriesAreUndoneTogether)
{
    undotest::edit(subscriber, "Other", &value, 1);
    undotest::edit(subscriber, "change sound name", &value, 2);
    undotest::edit(subscriber, "change sound name", &value, 3);
    EXPECT_TRUE(buffer->undo());
    EXPECT_EQ(value, 1);
    EXPECT_EQ(buffer->undoLabel(), "Other");
    EXPECT_TRUE(buffer->redo());
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(buffer->canRedo());
    // A single such entry is one step.
    buffer->clear();
    undotest::edit(subscriber, "Other", &value, 1);
    undotest::edit(subscriber, "change sound name", &value, 2);
    EXPECT_TRUE(buffer->undo());
    EXPECT_EQ(buffer->undoLabel(), "Other");
}

TEST_F(UndoBufferTest, ExceptionDuringUndoClearsHistory)
{
    undotest::edit(subscriber, "Earlier", &value, 1);
    auto throwing = std::make_unique<SetValue>(&value, 2, "Throws on undo", &journal);
    throwing->onExecute = [](bool forward, int) {
        if (!forward)
            throw std::runtime_error("device gone");
    };
    submitAlone(std::move(throwing));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(buffer->undo());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("device gone"), std::string::npos) << log;
    EXPECT_FALSE(buffer->canUndo());
    EXPECT_FALSE(buffer->canRedo());
    EXPECT_TRUE(journal.contains("destroy Throws on undo"));
    expectUnlocked();
}

// A command that throws during its first execution reaches the submitter; it is destroyed and
// never left in the history, whether it was to become an entry or join a transaction or a run.
TEST_F(UndoBufferTest, CommandThrowingOnFirstExecutionIsDestroyed)
{
    undotest::edit(subscriber, "Keep", &value, 1);
    undotest::edit(subscriber, "Undone", &value, 2);
    buffer->undo();
    const int memoryBefore = buffer->memoryInUse();
    auto makeThrowing = [&](const char* label, bool mergeable) {
        auto command = std::make_unique<SetValue>(&value, 9, label, &journal, mergeable);
        command->onExecute = [](bool, int reason) {
            if (reason == UndoCommand::kFirstExecution)
                throw std::runtime_error("bad edit");
        };
        return command;
    };

    EXPECT_THROW(submitAlone(makeThrowing("Alone", false)), std::runtime_error);
    EXPECT_EQ(buffer->undoLabel(), "Keep");
    EXPECT_EQ(buffer->redoLabel(), "Undone");
    EXPECT_EQ(buffer->memoryInUse(), memoryBefore);
    EXPECT_TRUE(journal.contains("discard Alone"));
    EXPECT_TRUE(journal.contains("destroy Alone"));

    int other = 0;
    EXPECT_THROW(
        {
            UndoTransactionScope scope(&subscriber, "Edit");
            subscriber.executeCommand(std::make_unique<SetValue>(&other, 1, "Before"));
            subscriber.executeCommand(makeThrowing("In transaction", false));
        },
        std::runtime_error);
    EXPECT_TRUE(journal.contains("destroy In transaction"));
    EXPECT_EQ(buffer->undoLabel(), "Edit");
    expectUnlocked();

    EXPECT_THROW(submitAlone(makeThrowing("In run", true)), std::runtime_error);
    EXPECT_TRUE(journal.contains("destroy In run"));
}

class ThrowingListener : public UndoListener {
public:
    void notify(int code, const UndoNotification*) override
    {
        if (code == kUndoNotifyUnlocked && armed)
            throw std::runtime_error("listener failed");
    }
    bool armed = true;
};

// The end of a scope never throws: a failure there is logged, clears the history and still
// releases the lock.
TEST_F(UndoBufferTest, FailureWhileClosingScopeClearsHistoryAndUnlocks)
{
    undotest::edit(subscriber, "Earlier", &value, 1);
    ThrowingListener listener;
    buffer->addListener(&listener);
    testing::internal::CaptureStderr();
    {
        UndoTransactionScope scope(&subscriber, "Edit");
        subscriber.executeCommand(std::make_unique<SetValue>(&value, 2, "Two", &journal));
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("listener failed"), std::string::npos) << log;
    EXPECT_FALSE(buffer->canUndo());
    EXPECT_TRUE(journal.contains("destroy Two"));
    listener.armed = false;
    expectUnlocked();
    buffer->removeListener(&listener);
}

// A command whose discard throws during the pending clear at the end of a scope is still
// discarded and destroyed.
TEST_F(UndoBufferTest, ThrowingDiscardDuringPendingClearStillDestroys)
{
    testing::internal::CaptureStderr();
    {
        UndoTransactionScope scope(&subscriber, "Edit");
        auto command = std::make_unique<SetValue>(&value, 2, "Two", &journal);
        command->onDiscard = [] { throw std::runtime_error("cannot discard"); };
        subscriber.executeCommand(std::move(command));
        buffer->clear();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("cannot discard"), std::string::npos) << log;
    EXPECT_EQ(journal.events(), (std::vector<std::string>{"do Two 0", "discard Two", "destroy Two"}));
    EXPECT_FALSE(buffer->canUndo());
    EXPECT_EQ(buffer->memoryInUse(), 0);
    expectUnlocked();
}

// Records what the test's own thread hears; the worker's trim passes also lock and unlock the
// buffer (and so notify) at moments of their own, which this test does not look at.
class RecordingListener : public UndoListener {
public:
    void notify(int code, const UndoNotification* payload) override
    {
        for (uint8_t byte : payload->reserved)
            EXPECT_EQ(byte, 0);
        if (std::this_thread::get_id() == m_owner)
            codes.push_back(code);
    }
    std::vector<int> codes;

private:
    const std::thread::id m_owner = std::this_thread::get_id();
};

TEST_F(UndoBufferTest, ListenersHearEveryChange)
{
    RecordingListener listener;
    buffer->addListener(&listener);
    undotest::edit(subscriber, "Edit", &value, 1);
    // The transaction runs and is filed, its command runs, the scope unlocks.
    EXPECT_EQ(listener.codes, (std::vector<int>{11308, 11305, 11308, 11309}));
    listener.codes.clear();
    buffer->lock();
    buffer->lock();
    buffer->undo();
    buffer->unlock();
    EXPECT_EQ(listener.codes, (std::vector<int>{11307}));
    buffer->unlock();
    buffer->lock();
    buffer->redo();
    buffer->unlock();
    EXPECT_EQ(listener.codes, (std::vector<int>{11307, 11309, 11306, 11309}));
    buffer->removeListener(&listener);
}

TEST_F(UndoBufferTest, ShutdownStopsRecordingAndUndo)
{
    undotest::edit(subscriber, "Earlier", &value, 1);
    buffer->shutdown();
    EXPECT_FALSE(buffer->canUndo());
    EXPECT_FALSE(buffer->isRecording());
    undotest::edit(subscriber, "Late", &value, 2, &journal);
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(journal.contains("destroy Late"));
    EXPECT_FALSE(buffer->canUndo());
    EXPECT_FALSE(buffer->undo());
    buffer->setRecording(true);
    undotest::edit(subscriber, "Still disabled", &value, 3);
    EXPECT_FALSE(buffer->canUndo());
}

TEST_F(UndoBufferTest, NullSubscriberScopeDoesNothing)
{
    {
        UndoTransactionScope scope(nullptr, "Nothing");
    }
    expectUnlocked();
    EXPECT_FALSE(buffer->canUndo());
}

} // namespace
