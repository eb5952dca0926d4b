// The storage layer alone: views by description, subviews, blocked, hashed and projected
// views, duplicates, commits of changed rows only, read-only opens and damaged files.
#include "sys/metakit/Storage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string tempDir()
{
    std::string pattern = testing::TempDir() + "mkXXXXXX";
    const char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Rows written by a commit, counted through the test hook.
int committedRows(metakit::Storage& storage)
{
    int rows = 0;
    metakit::Storage::setCommitRowHook([&](int n) { rows = n; });
    EXPECT_TRUE(storage.commit());
    metakit::Storage::setCommitRowHook(nullptr);
    return rows;
}

const char* kItems = "Items[Identifier:I,Name:B,Note:S,Tags[Index:I]]";

} // namespace

TEST(MetakitStorage, RowsAndSubviewsSurviveReopen)
{
    const std::string path = tempDir() + "/db";
    {
        metakit::Storage storage(path, true);
        ASSERT_FALSE(storage.failed());
        metakit::View items = storage.getAs(kItems);
        for (int i = 0; i < 5; ++i)
            items.add(metakit::Row().setInt("Identifier", i * 10).setBytes("Name", std::string("n\0x", 3) + std::to_string(i)));
        metakit::View tags = items.subview(2, items.propIndex("Tags"));
        tags.add(metakit::Row().setInt("Index", 7));
        tags.insertAt(0, metakit::Row().setInt("Index", 3));
        tags.insertAt(1, metakit::Row().setInt("Index", 5));
        items.setBytes(1, items.propIndex("Note"), std::string("ab\0cd", 5));
        items.removeAt(0);
        EXPECT_TRUE(storage.commit());
    }
    metakit::Storage storage(path, false);
    EXPECT_EQ(storage.description(), kItems);
    metakit::View items = storage.view("Items");
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.getInt(0, 0), 10);
    EXPECT_EQ(items.getBytes(3, 1), std::string("n\0x4", 4));
    EXPECT_EQ(items.getBytes(0, 2), "ab"); // strings end at their first zero
    metakit::View tags = items.subview(1, 3);
    ASSERT_EQ(tags.size(), 3);
    EXPECT_EQ(tags.getInt(0, 0), 3);
    EXPECT_EQ(tags.getInt(1, 0), 5);
    EXPECT_EQ(tags.getInt(2, 0), 7);
    // Out of range reads and writes are ignored.
    EXPECT_EQ(items.getInt(9, 0), 0);
    EXPECT_EQ(items.getInt(-1, 0), 0);
    items.setInt(9, 0, 1);
    EXPECT_FALSE(items.subview(9, 3).isValid());
}

TEST(MetakitStorage, CommitWritesOnlyChangedRows)
{
    const std::string path = tempDir() + "/db";
    metakit::Storage storage(path, true);
    metakit::View items = storage.getAs(kItems);
    for (int i = 0; i < 1000; ++i)
        items.add(metakit::Row().setInt("Identifier", i));
    EXPECT_EQ(committedRows(storage), 1000);
    items.setInt(500, 0, -1);
    items.subview(10, 3).add(metakit::Row().setInt("Index", 1));
    EXPECT_EQ(committedRows(storage), 2);
    // Inserting between two rows writes the new row only.
    metakit::View tags = items.subview(10, 3);
    for (int k = 0; k < 40; ++k)
        tags.insertAt(0, metakit::Row().setInt("Index", -k));
    EXPECT_EQ(committedRows(storage), 40);
    EXPECT_EQ(committedRows(storage), 0);
}

TEST(MetakitStorage, BlockedViewSplitsAndKeepsOrder)
{
    const std::string path = tempDir() + "/db";
    {
        metakit::Storage storage(path, true);
        metakit::View blocks = storage.getAs("Big_B[_B[Value:I,UsedBy[Item:I]]]");
        metakit::View flat = blocks.blocked();
        ASSERT_TRUE(flat.isValid());
        for (int i = 0; i < 2500; ++i)
            flat.add(metakit::Row().setInt("Value", i));
        // Rows inserted at the front land in the first block, which splits.
        for (int i = 1; i <= 3000; ++i)
            flat.insertAt(0, metakit::Row().setInt("Value", -i));
        flat.subview(4000, 1).add(metakit::Row().setInt("Item", 42));
        flat.removeAt(10, 5);
        EXPECT_EQ(flat.size(), 5495);
        EXPECT_GT(blocks.size(), 3);
        EXPECT_TRUE(storage.commit());
    }
    metakit::Storage storage(path, false);
    metakit::View flat = storage.view("Big_B").blocked();
    ASSERT_EQ(flat.size(), 5495);
    for (int row = 0; row < flat.size(); ++row) {
        const int expected = row < 10 ? -3000 + row : row < 2995 ? -3000 + row + 5 : row - 2995;
        ASSERT_EQ(flat.getInt(row, 0), expected) << row;
    }
    EXPECT_EQ(flat.subview(3995, 1).getInt(0, 0), 42);
}

TEST(MetakitStorage, HashedViewFindsRowsAfterEveryKindOfChange)
{
    metakit::Storage storage;
    metakit::View base = storage.getAs("Pairs[Key:I,Value:B,Extra:I]");
    metakit::View hashed = base.hash(storage.getAs("Pairs_H[_H:I,_R:I]"), 2);
    for (int i = 0; i < 300; ++i)
        hashed.add(metakit::Row().setInt("Key", i % 7).setBytes("Value", "v" + std::to_string(i)));
    auto key = [](int k, const std::string& v) { return metakit::Row().setInt("Key", k).setBytes("Value", v); };
    EXPECT_EQ(hashed.find(key(3, "v10")), 10);
    EXPECT_EQ(hashed.find(key(4, "v10")), -1);
    hashed.setBytes(10, 1, "changed");
    EXPECT_EQ(hashed.find(key(3, "v10")), -1);
    EXPECT_EQ(hashed.find(key(3, "changed")), 10);
    // Changes made through the plain view are seen too.
    base.insertAt(0, key(9, "front"));
    EXPECT_EQ(hashed.find(key(9, "front")), 0);
    EXPECT_EQ(hashed.find(key(3, "changed")), 11);
    base.setInt(5, 0, 99);
    EXPECT_EQ(hashed.find(key(99, base.getBytes(5, 1).data())), 5);
    // A key row without all key columns falls back to a scan; the first match wins.
    hashed.add(key(3, "changed"));
    EXPECT_EQ(hashed.find(metakit::Row().setBytes("Value", "changed")), 11);
    EXPECT_EQ(hashed.find(key(3, "changed"), 12), 301);
}

TEST(MetakitStorage, ProjectionAndDuplicate)
{
    metakit::Storage storage;
    metakit::View texts = storage.getAs("Texts[Value:B,UpperCase:B,UsedBy[Item:I]]");
    texts.add(metakit::Row().setBytes("Value", "abc").setBytes("UpperCase", "ABC"));
    metakit::View upper = texts.project({"UpperCase", "Value", "UsedBy"});
    EXPECT_EQ(upper.propIndex("UpperCase"), 0);
    EXPECT_EQ(upper.getBytes(0, 1), "abc");
    upper.subview(0, 2).add(metakit::Row().setInt("Item", 4));
    EXPECT_EQ(texts.subview(0, 2).size(), 1);

    metakit::View copy = texts.duplicate();
    copy.setBytes(0, 0, "changed");
    copy.subview(0, 2).add(metakit::Row().setInt("Item", 5));
    EXPECT_EQ(texts.getBytes(0, 0), "abc");
    EXPECT_EQ(texts.subview(0, 2).size(), 1);
    EXPECT_EQ(copy.subview(0, 2).size(), 2);
    // Overwriting a row from a key row resets the other columns and empties subviews.
    texts.setAt(0, metakit::Row().setBytes("Value", "x"));
    EXPECT_EQ(texts.getBytes(0, 1), "");
    EXPECT_EQ(texts.subview(0, 2).size(), 0);
}

TEST(MetakitStorage, ReadOnlyOpenNeverWrites)
{
    const std::string path = tempDir() + "/db";
    {
        metakit::Storage storage(path, true);
        storage.getAs(kItems).add(metakit::Row().setInt("Identifier", 1));
        storage.commit();
    }
    const std::string before = readAll(path);
    struct stat st0{};
    stat(path.c_str(), &st0);
    {
        metakit::Storage storage(path, false);
        EXPECT_FALSE(storage.isWritable());
        metakit::View items = storage.getAs(kItems);
        items.add(metakit::Row().setInt("Identifier", 2));
        storage.getAs("Other[X:I]").add(metakit::Row());
        storage.setAutoCommit(true);
        EXPECT_FALSE(storage.commit());
    }
    EXPECT_EQ(readAll(path), before);
    // A missing file opened read-only stays missing.
    {
        metakit::Storage storage(path + "-missing", false);
        EXPECT_FALSE(storage.failed());
        storage.getAs(kItems);
    }
    struct stat st{};
    EXPECT_NE(stat((path + "-missing").c_str(), &st), 0);
}

TEST(MetakitStorage, DamagedFileIsNeverOverwritten)
{
    const std::string path = tempDir() + "/db";
    const std::string junk(5000, 'x');
    std::ofstream(path, std::ios::binary) << junk;
    {
        metakit::Storage storage(path, true);
        EXPECT_TRUE(storage.failed());
        EXPECT_FALSE(storage.isWritable());
        storage.getAs(kItems).add(metakit::Row());
        storage.setAutoCommit(true);
        EXPECT_FALSE(storage.commit());
    }
    EXPECT_EQ(readAll(path), junk);
}

TEST(MetakitStorage, RestructureDropsAndAdjustsViews)
{
    const std::string path = tempDir() + "/db";
    {
        metakit::Storage storage(path, true);
        storage.getAs("A[X:I]").add(metakit::Row().setInt("X", 1));
        metakit::View b = storage.getAs("B[Y:I,Z:B,Sub[Q:I]]");
        b.add(metakit::Row().setInt("Y", 2).setBytes("Z", "z"));
        b.subview(0, 2).add(metakit::Row().setInt("Q", 3));
        storage.getAs("C[W:I]");
        ASSERT_TRUE(storage.commit());
        EXPECT_TRUE(storage.setStructure("A[X:I],C[W:I]"));
        // A changed description keeps the cells whose name and type still match.
        metakit::View a = storage.getAs("A[New:S,X:I]");
        EXPECT_EQ(a.getInt(0, 1), 1);
        ASSERT_TRUE(storage.commit());
    }
    metakit::Storage storage(path, false);
    EXPECT_EQ(storage.description(), "A[New:S,X:I],C[W:I]");
    EXPECT_FALSE(storage.view("B").isValid());
    EXPECT_EQ(storage.view("A").getInt(0, 1), 1);
}
