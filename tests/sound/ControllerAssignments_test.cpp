#include "support/ContainerTestSupport.h"

#include "sound/container/control/AutomationParameters.h"
#include "sound/container/control/ControllerAssignmentTable.h"
#include "sound/container/control/ControllerAssignments.h"
#include "sound/container/core/PropertyList.h"

#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

namespace OVN::SOUND {
namespace {

using namespace test;

template <class T>
Bytes bytesOf(const T& value)
{
    GP::MemoryStream stream;
    stream.memory().openGrowing(GP::kModeReadWrite, 64, 1.0f);
    value.write(stream);
    return Bytes(stream.memory().data(), stream.memory().data() + stream.memory().position());
}

template <class T>
bool readInto(T& value, Bytes bytes)
{
    GP::MemoryStream stream;
    stream.memory().openBuffer(GP::kModeRead, bytes.data(), bytes.size());
    return value.read(stream);
}

ControllerAssignmentGroup group(const std::string& name, int entries)
{
    ControllerAssignmentGroup g(name);
    for (int i = 0; i < entries; ++i)
        g.appendEntry(ControllerAssignment(i == 0 ? ControllerAssignment::kAutomaticNameMarker : "Drive", 0.25f,
                                           0.75f, uint32_t(10 + i), uint32_t(20 + i)));
    return g;
}

TEST(ControllerAssignmentTable, StreamFormMatchesPython)
{
    ControllerAssignmentTable table;
    table.appendGroup(group("Grüße", 2));
    const Bytes bytes = bytesOf(table);
    EXPECT_EQ(runPythonDump(bytes, "fields 0 \"u32 u32 u32 u32 text16 u32 text16 f32 f32 u32 u32 u32 text16 f32 f32 "
                                   "u32 u32\""),
              "1\n1\n1\n2\n'Grüße'\n1\n'<{[autoname]}>'\n0.25\n0.75\n10\n20\n1\n'Drive'\n0.25\n0.75\n11\n21\nend="
                  + std::to_string(bytes.size()) + "\n");
    ControllerAssignmentTable back;
    ASSERT_TRUE(readInto(back, bytes));
    EXPECT_EQ(bytesOf(back), bytes);
    const ControllerAssignment* first = back.groupAt(0)->entryAt(0);
    EXPECT_TRUE(first->hasAutomaticName());
    EXPECT_EQ(first->name(), "");
    EXPECT_EQ(back.groupAt(0)->entryAt(1)->name(), "Drive");
    EXPECT_EQ(back.groupAt(1), nullptr);
    EXPECT_EQ(back.groupAt(0)->entryAt(2), nullptr);

    ControllerAssignmentTable empty;
    EXPECT_EQ(bytesOf(empty), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ControllerAssignmentTable, FailedReadsKeepWhatCameBefore)
{
    ControllerAssignmentTable table;
    table.appendGroup(group("A", 1));
    table.appendGroup(group("B", 2));
    Bytes bytes = bytesOf(table);
    // The second entry of group B has version 2.
    ControllerAssignmentGroup a = group("A", 1);
    const size_t offset = 8 + bytesOf(a).size() + 12 + 2 /* "B" */ + bytesOf(*table.groupAt(1)->entryAt(0)).size();
    ASSERT_EQ(u32At(bytes, offset), 1u);
    setU32At(bytes, offset, 2);

    ControllerAssignmentTable into;
    into.appendGroup(group("Old", 0));
    EXPECT_FALSE(readInto(into, bytes));
    ASSERT_EQ(into.groupCount(), 2u); // the old group and A; B is dropped
    EXPECT_EQ(into.groupAt(0)->name(), "Old");
    EXPECT_EQ(into.groupAt(1)->name(), "A");

    ControllerAssignmentGroup partial;
    Bytes groupBytes(bytes.begin() + 8 + long(bytesOf(a).size()), bytes.end());
    EXPECT_FALSE(readInto(partial, groupBytes));
    EXPECT_EQ(partial.entryCount(), 1u);

    // Counts beyond the bytes fail at once.
    EXPECT_FALSE(readInto(into, Bytes{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(readInto(partial, Bytes{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}));

    ControllerAssignmentTable copy;
    copy = table;
    EXPECT_EQ(bytesOf(copy), bytesOf(table));
    ControllerAssignmentTable& same = copy;
    copy = same;
    EXPECT_EQ(copy.groupCount(), 2u);
}

TEST(ControllerAssignmentsItem, FieldsAndProperties)
{
    ControllerAssignments empty;
    Bytes bytes = writeTree(empty);
    EXPECT_EQ(Bytes(bytes.begin() + 84, bytes.end() - 8), (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    PropertyList none;
    empty.getProperties(none);
    EXPECT_TRUE(none.empty());

    ControllerAssignments item;
    item.table().appendGroup(group("G", 2));
    PropertyList list;
    item.getProperties(list);
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.at(0), (PropertyList::Pair{"ctrl-0-0host-idx", "20"}));
    EXPECT_EQ(list.at(1), (PropertyList::Pair{"ctrl-0-0client-idx", "10"}));
    EXPECT_EQ(list.at(2), (PropertyList::Pair{"ctrl-0-0name", "(autonaming)"}));
    EXPECT_EQ(list.at(3), (PropertyList::Pair{"ctrl-0-0min", "0.25"}));
    EXPECT_EQ(list.at(4), (PropertyList::Pair{"ctrl-0-0max", "0.75"}));
    EXPECT_EQ(list.at(5).first, "ctrl-0-1host-idx");
    EXPECT_EQ(list.at(7).second, "Drive");

    bytes = writeTree(item);
    ControllerAssignments back;
    ASSERT_EQ(readTree(back, bytes).code(), 0u);
    EXPECT_EQ(writeTree(back), bytes);
    std::unique_ptr<Item> clone = item.clone();
    EXPECT_EQ(static_cast<ControllerAssignments*>(clone.get())->table().groupCount(), 1u);

    Bytes bad = bytes;
    setU32At(bad, 88, 7); // table version
    EXPECT_EQ(readTree(back, bad).code(), Status::kNotSupported);
    bad = bytes;
    setU32At(bad, 84, 7); // item version
    EXPECT_EQ(readTree(back, bad).code(), Status::kBadVersion);
}

TEST(AutomationParametersItem, RoundTripAndFailures)
{
    AutomationParameters item;
    item.entries().push_back({"Cutoff", "Hz", 1.5f, 2.5f, -3.0f});
    item.entries().push_back({"Q", "", 0.0f, 1.0f, 0.5f});
    const Bytes bytes = writeTree(item);
    AutomationParameters back;
    ASSERT_EQ(readTree(back, bytes).code(), 0u);
    EXPECT_EQ(back.entries(), item.entries());
    EXPECT_EQ(writeTree(back), bytes);

    // Three stored entries of which the second has version 2.
    AutomationParameters three;
    three.entries() = item.entries();
    three.entries().push_back({"R", "", 0, 0, 0});
    Bytes bad = writeTree(three);
    const size_t second = 84 + 8 + bytesOf(three.entries()[0]).size();
    ASSERT_EQ(u32At(bad, second), 1u);
    setU32At(bad, second, 2);
    AutomationParameters partial;
    EXPECT_EQ(readTree(partial, bad).code(), Status::kNotSupported);
    EXPECT_EQ(partial.entries().size(), 1u);

    bad = bytes;
    setU32At(bad, 80, 3); // base content word: status 8 for this class
    EXPECT_EQ(readTree(partial, bad).code(), Status::kNotSupported);
    bad = bytes;
    setU32At(bad, 88, 0x7FFFFFFF); // entry count beyond the bytes
    EXPECT_EQ(readTree(partial, bad).code(), Status::kNotSupported);

    const AutomationParameter fresh;
    EXPECT_EQ(fresh.firstNumber, FLT_MIN);
    EXPECT_EQ(fresh.secondNumber, FLT_MAX);
}

} // namespace
} // namespace OVN::SOUND
