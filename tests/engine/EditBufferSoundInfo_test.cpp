#include "engine/instrument/VellatoneInstrument.h"

#include "sound/undo/UndoBuffer.h"
#include "sound/undo/UndoSubscriber.h"

#include <gtest/gtest.h>

#include <boost/function/function_base.hpp>

#include <string>
#include <vector>

using OVN::PM::PRS::VTSoundInfo;
using OVN::VLTR::AUDIO::VellatoneInstrument;

namespace {

class RootSubscriber : public OVN::PM::UndoSubscriber {
public:
    RootSubscriber() { buffer.setRecording(true); }
    OVN::PM::UndoBuffer* undoBuffer() override { return &buffer; }
    OVN::PM::UndoBuffer buffer;
};

VTSoundInfo record(const std::string& name, const std::string& tag, uint32_t productCode)
{
    VTSoundInfo info;
    info.setName(name);
    info.setAuthor(name + " author");
    info.insertAttribute(tag);
    info.setProductCode(productCode);
    return info;
}

class EditBuffer : public testing::Test {
protected:
    EditBuffer()
    {
        // Two listeners, registered out of key order; each notes the name it was given.
        instrument.addSoundInfoListener(2, [this](VTSoundInfo info) { seen.push_back("2:" + info.name()); });
        instrument.addSoundInfoListener(1, [this](VTSoundInfo info) { seen.push_back("1:" + info.name()); });
    }

    RootSubscriber subscriber;
    VellatoneInstrument instrument{&subscriber};
    std::vector<std::string> seen;
};

} // namespace

TEST_F(EditBuffer, UndoableChangeIsOneStepThatUndoAndRedoSwap)
{
    const VTSoundInfo first = record("First", "RP://A", 0x66616374);
    instrument.setEditBufferSoundInfo(first);
    EXPECT_FALSE(subscriber.buffer.canUndo()) << "a plain set records nothing";
    EXPECT_EQ(seen, (std::vector<std::string>{"1:First", "2:First"}));

    seen.clear();
    const VTSoundInfo second = record("Second", "RP://B", 0x75736572);
    instrument.setEditBufferSoundInfoUndoable(second);
    EXPECT_EQ(instrument.editBuffer(), second);
    EXPECT_EQ(instrument.editBuffer().productCode(), 0x75736572u);
    EXPECT_EQ(subscriber.buffer.undoLabel(), "Set Sound Info");
    EXPECT_EQ(seen, (std::vector<std::string>{"1:Second", "2:Second"}));

    seen.clear();
    ASSERT_TRUE(subscriber.buffer.undo());
    EXPECT_EQ(instrument.editBuffer(), first);
    EXPECT_EQ(instrument.editBuffer().productCode(), 0x66616374u);
    EXPECT_FALSE(subscriber.buffer.canUndo());
    EXPECT_EQ(seen, (std::vector<std::string>{"1:First", "2:First"}));

    seen.clear();
    ASSERT_TRUE(subscriber.buffer.redo());
    EXPECT_EQ(instrument.editBuffer(), second);
    EXPECT_EQ(instrument.editBuffer().productCode(), 0x75736572u);
    EXPECT_EQ(seen, (std::vector<std::string>{"1:Second", "2:Second"}));
}

TEST_F(EditBuffer, TwoChangesStayTwoSteps)
{
    const VTSoundInfo start = instrument.editBuffer();
    instrument.setEditBufferSoundInfoUndoable(record("One", "RP://1", 0));
    instrument.setEditBufferSoundInfoUndoable(record("Two", "RP://2", 0));
    ASSERT_TRUE(subscriber.buffer.undo());
    EXPECT_EQ(instrument.editBuffer().name(), "One");
    ASSERT_TRUE(subscriber.buffer.undo());
    EXPECT_EQ(instrument.editBuffer(), start);
    EXPECT_EQ(instrument.editBuffer().productCode(), OVN::PM::PRS::kUndefinedProductCode);
    EXPECT_FALSE(subscriber.buffer.canUndo());
}

TEST_F(EditBuffer, ListenerMaySetTheSoundInfoAgain)
{
    // A listener that reacts to one name by setting another: the nested notification runs on
    // the same thread under the same (recursive) lock.
    instrument.addSoundInfoListener(3, [this](VTSoundInfo info) {
        if (info.name() == "Draft")
            instrument.setEditBufferSoundInfo(record("Final", "RP://F", 0));
    });
    instrument.setEditBufferSoundInfo(record("Draft", "RP://D", 0));
    EXPECT_EQ(instrument.editBuffer().name(), "Final");
    EXPECT_EQ(seen, (std::vector<std::string>{"1:Draft", "2:Draft", "1:Final", "2:Final"}));
}

TEST_F(EditBuffer, EmptyListenerRaisesTheCallError)
{
    instrument.addSoundInfoListener(0, {});
    try {
        instrument.notifySoundInfoListeners();
        FAIL() << "no error raised";
    } catch (const boost::bad_function_call& error) {
        EXPECT_STREQ(error.what(), "call to empty boost::function");
    }
    instrument.removeSoundInfoListener(0);
    instrument.notifySoundInfoListeners();
    EXPECT_EQ(seen.size(), 2u);
}
