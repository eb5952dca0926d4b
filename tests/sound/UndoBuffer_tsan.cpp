#include "UndoTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace OVN::PM;
using undotest::Journal;
using undotest::SetValue;
using undotest::Subscriber;

class UndoTrimTest : public testing::Test {
protected:
    UndoTrimTest() { buffer->setRecording(true); }
    ~UndoTrimTest() override
    {
        buffer.reset();
        EXPECT_EQ(undotest::g_liveCommands.load(), 0) << "commands outlived their buffer";
    }

    // One history entry made of a single command (no transaction around it).
    void fileAlone(const std::string& label, int memory = UndoCommand::kDefaultMemorySize)
    {
        auto command = std::make_unique<SetValue>(&value, ++changes, label, &journal);
        command->memory = memory;
        buffer->lock();
        subscriber.executeCommand(std::move(command));
        buffer->unlock();
    }

    std::vector<std::string> destroyed()
    {
        std::vector<std::string> labels;
        for (const std::string& event : journal.events())
            if (event.rfind("destroy ", 0) == 0)
                labels.push_back(event.substr(8));
        return labels;
    }

    void expectDestroyedOnWorker()
    {
        const std::thread::id worker = buffer->worker().threadId();
        for (std::thread::id id : journal.destroyThreads())
            EXPECT_EQ(id, worker);
    }

    Journal journal;
    std::unique_ptr<UndoBuffer> buffer = std::make_unique<UndoBuffer>();
    Subscriber subscriber{*buffer};
    int value = 0;
    int changes = 0;
};

TEST_F(UndoTrimTest, EntryLimitKeepsMostRecentEntries)
{
    buffer->setMaxEntries(20);
    for (int i = 1; i <= 21; ++i)
        undotest::edit(subscriber, "Edit " + std::to_string(i), &value, i, &journal);
    undotest::settle(*buffer);

    EXPECT_EQ(destroyed(), (std::vector<std::string>{"Edit 1"}));
    EXPECT_TRUE(journal.contains("discard Edit 1"));
    expectDestroyedOnWorker();
    const std::vector<std::string> labels = undotest::undoLabels(*buffer);
    ASSERT_EQ(labels.size(), 20u);
    EXPECT_EQ(labels.front(), "Edit 21");
    EXPECT_EQ(labels.back(), "Edit 2");
    EXPECT_EQ(buffer->memoryInUse(), 20 * 160);
}

TEST_F(UndoTrimTest, MemoryLimitTrimsOldestEntries)
{
    for (int i = 1; i <= 5; ++i)
        fileAlone("Edit " + std::to_string(i));
    buffer->setMaxMemory(3 * 80);
    undotest::settle(*buffer);
    EXPECT_EQ(destroyed(), (std::vector<std::string>{"Edit 1", "Edit 2"}));
    expectDestroyedOnWorker();
    EXPECT_EQ(buffer->memoryInUse(), 3 * 80);
    EXPECT_EQ(undotest::undoLabels(*buffer), (std::vector<std::string>{"Edit 5", "Edit 4", "Edit 3"}));
}

// The most recent entry stays, however far over the limits it is.
TEST_F(UndoTrimTest, LastEntryIsNeverTrimmed)
{
    struct Case {
        const char* name;
        int32_t maxEntries;
        int32_t maxMemory;
        int entries;
        int memoryEach;
    };
    const Case cases[] = {
        {"one entry over the memory limit", 100, 100, 1, 1000},
        {"entry limit 0", 0, UndoBuffer::kDefaultMaxMemory, 1, 80},
        {"entry limit 0, three entries", 0, UndoBuffer::kDefaultMaxMemory, 3, 80},
        {"every entry over the memory limit", 100, 100, 3, 1000},
    };
    for (const Case& c : cases) {
        journal.reset();
        buffer->setMaxEntries(c.maxEntries);
        buffer->setMaxMemory(c.maxMemory);
        for (int i = 1; i <= c.entries; ++i)
            fileAlone("Edit " + std::to_string(i), c.memoryEach);
        undotest::settle(*buffer);
        EXPECT_EQ(undotest::undoLabels(*buffer), (std::vector<std::string>{"Edit " + std::to_string(c.entries)}))
            << c.name;
        EXPECT_EQ(destroyed().size(), static_cast<size_t>(c.entries - 1)) << c.name;
        buffer->clear();
    }
}

TEST_F(UndoTrimTest, LoweringTheLimitTrimsAtOnce)
{
    for (int i = 1; i <= 10; ++i)
        fileAlone("Edit " + std::to_string(i));
    undotest::settle(*buffer);
    EXPECT_TRUE(destroyed().empty());
    buffer->setMaxEntries(3);
    undotest::settle(*buffer);
    EXPECT_EQ(destroyed().size(), 7u);
    EXPECT_EQ(undotest::undoLabels(*buffer).size(), 3u);
}

// Filing after an undo drops the redo list; the dropped entries are discarded and destroyed on
// the worker thread.
TEST_F(UndoTrimTest, DroppedRedoEntriesAreDestroyedOnWorker)
{
    for (int i = 1; i <= 3; ++i)
        fileAlone("Edit " + std::to_string(i));
    buffer->lock();
    buffer->undo();
    buffer->undo();
    buffer->unlock();
    EXPECT_TRUE(buffer->canRedo());
    fileAlone("New");
    EXPECT_FALSE(buffer->canRedo());
    undotest::settle(*buffer);
    std::vector<std::string> gone = destroyed();
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, (std::vector<std::string>{"Edit 2", "Edit 3"}));
    EXPECT_TRUE(journal.contains("discard Edit 2"));
    expectDestroyedOnWorker();
    EXPECT_EQ(undotest::undoLabels(*buffer), (std::vector<std::string>{"New", "Edit 1"}));
    EXPECT_EQ(buffer->memoryInUse(), 2 * 80);
}

// Edits, undos and redos on one thread while the worker trims: the history ends at its limit
// and every dropped command is accounted for.
TEST_F(UndoTrimTest, EditsWhileWorkerTrims)
{
    buffer->setMaxEntries(5);
    for (int i = 0; i < 300; ++i) {
        undotest::edit(subscriber, "Edit " + std::to_string(i), &value, i);
        if (i % 7 == 3) {
            buffer->lock();
            buffer->undo();
            if (i % 2 == 0)
                buffer->redo();
            buffer->unlock();
        }
    }
    undotest::edit(subscriber, "Last", &value, 1000);
    undotest::settle(*buffer);
    EXPECT_EQ(value, 1000);
    EXPECT_FALSE(buffer->canRedo());
    EXPECT_EQ(undotest::undoLabels(*buffer).size(), 5u);
    EXPECT_EQ(buffer->memoryInUse(), 5 * 160);
    EXPECT_EQ(undotest::g_liveCommands.load(), 5);
}

} // namespace
