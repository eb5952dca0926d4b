#include "platform/FileStorage.h"
#include "platform/MemoryStorage.h"
#include "platform/RangeLimitingStorage.h"
#include "platform/TextConversion.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace OVN::GP;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> counting(size_t n)
{
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), uint8_t(0));
    return bytes;
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::path(::testing::TempDir()) / "storageXXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::u16string path(const std::string& name) const { return utf8ToWide((m_dir / name).string()); }
    fs::path m_dir;
};

} // namespace

// ---- memory storage ----

TEST(MemoryStorage, OwnedBlockGrowsInWholeSteps)
{
    MemoryStorage storage;
    ASSERT_TRUE(storage.openOwned(kModeReadWrite, 0, 128));
    EXPECT_EQ(storage.size(), 128u);
    const auto bytes = counting(300);
    EXPECT_EQ(storage.write(bytes.data(), 300), 300u);
    EXPECT_EQ(storage.size(), 384u);
    EXPECT_EQ(storage.state(), kStateGood);
    EXPECT_EQ(0, std::memcmp(storage.data(), bytes.data(), 300));
    // Writing exactly to the end of the block marks the end.
    EXPECT_EQ(storage.write(bytes.data(), 84), 84u);
    EXPECT_EQ(storage.size(), 384u);
    EXPECT_EQ(storage.state(), kStateEnd);
    // A step-sized need is not rounded further.
    EXPECT_EQ(storage.write(bytes.data(), 128), 128u);
    EXPECT_EQ(storage.size(), 512u);
}

TEST(MemoryStorage, GrowthByFactor)
{
    struct Case {
        uint64_t initial;
        float factor;
        uint64_t needed;
        uint64_t expectedSize;
    };
    const Case cases[] = {
        {100, 0.1f, 130, 133}, // 100 -> 110 -> 121 -> 133
        {0, 0.1f, 7, 7},       // an empty block goes straight to the needed size
        {5, 0.1f, 8, 8},       // floor(5 * 0.1) = 0: one byte per round
        {10, 1.0f, 11, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial);
        MemoryStorage storage;
        ASSERT_TRUE(storage.openGrowing(kModeReadWrite, c.initial, c.factor));
        const auto bytes = counting(c.needed);
        EXPECT_EQ(storage.write(bytes.data(), c.needed), c.needed);
        EXPECT_EQ(storage.size(), c.expectedSize);
        EXPECT_EQ(0, std::memcmp(storage.data(), bytes.data(), c.needed));
        EXPECT_TRUE(storage.good());
    }
}

TEST(MemoryStorage, GrowthKeepsBytesBeforePosition)
{
    MemoryStorage storage;
    storage.openOwned(kModeReadWrite, 4, 4);
    storage.write("abcd", 4);
    storage.seek(2, kSeekStart);
    storage.write("XYZ", 3);
    EXPECT_EQ(storage.size(), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(storage.data()), 5), "abXYZ");
}

TEST(MemoryStorage, CallersBufferDoesNotGrow)
{
    std::array<uint8_t, 16> buffer{};
    MemoryStorage storage;
    ASSERT_TRUE(storage.openBuffer(kModeWrite, buffer.data(), buffer.size()));
    EXPECT_FALSE(storage.owned());
    storage.seek(10, kSeekStart);
    const auto bytes = counting(20);
    EXPECT_EQ(storage.write(bytes.data(), 20), 6u);
    EXPECT_EQ(storage.state(), kStateError);
    EXPECT_EQ(buffer[15], 5);
    // The error is sticky for reads and writes.
    EXPECT_EQ(storage.write(bytes.data(), 1), 0u);
    storage.seek(0, kSeekStart);
    EXPECT_EQ(storage.state(), kStateGood);
}

TEST(MemoryStorage, ReadsPastTheEnd)
{
    auto bytes = counting(32);
    struct Case {
        uint64_t position;
        uint64_t count;
        uint64_t delivered;
        int32_t state;
    };
    const Case cases[] = {
        {28, 8, 4, kStateError},
        {24, 8, 8, kStateEnd},
        {0, 8, 8, kStateGood},
        {32, 1, 0, kStateError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        MemoryStorage storage;
        storage.openBuffer(kModeRead, bytes.data(), bytes.size());
        storage.seek(static_cast<int64_t>(c.position), kSeekStart);
        std::array<uint8_t, 8> out{};
        EXPECT_EQ(storage.read(out.data(), c.count), c.delivered);
        EXPECT_EQ(storage.state(), c.state);
        EXPECT_EQ(storage.tell(), static_cast<int64_t>(c.position + c.delivered));
        if (c.delivered) {
            EXPECT_EQ(out[0], c.position);
        }
    }
}

TEST(MemoryStorage, Seeks)
{
    auto bytes = counting(32);
    struct Case {
        int64_t offset;
        int32_t origin;
        int64_t position;
        int32_t state;
    };
    const Case cases[] = {
        {0, kSeekEnd, 32, kStateEnd},     {-4, kSeekEnd, 28, kStateGood}, {-1, kSeekStart, 10, kStateError},
        {33, kSeekStart, 10, kStateError}, {5, kSeekCurrent, 15, kStateGood}, {-11, kSeekCurrent, 10, kStateError},
        {22, kSeekCurrent, 32, kStateEnd}, {7, 9, 10, kStateGood},          {1, kSeekEnd, 10, kStateError},
        {INT64_MAX, kSeekCurrent, 10, kStateError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset << " from " << c.origin);
        MemoryStorage storage;
        storage.openBuffer(kModeRead, bytes.data(), bytes.size());
        storage.seek(10, kSeekStart);
        storage.seek(c.offset, c.origin);
        EXPECT_EQ(storage.tell(), c.position);
        EXPECT_EQ(storage.state(), c.state);
    }
}

TEST(MemoryStorage, ClosedStorageIgnoresEverything)
{
    MemoryStorage storage;
    uint8_t byte = 0;
    EXPECT_EQ(storage.read(&byte, 1), 0u);
    EXPECT_EQ(storage.write(&byte, 1), 0u);
    EXPECT_EQ(storage.tell(), -1);
    storage.seek(0, kSeekStart);
    EXPECT_EQ(storage.state(), kStateClosed);
    storage.openOwned(kModeReadWrite, 8, 8);
    storage.close();
    EXPECT_EQ(storage.state(), kStateClosed);
    EXPECT_EQ(storage.data(), nullptr);
    EXPECT_EQ(storage.mode(), 0);
}

TEST(MemoryStorage, Remaining)
{
    auto bytes = counting(32);
    MemoryStorage storage;
    EXPECT_EQ(storage.remaining(), -1);
    storage.openBuffer(kModeRead, bytes.data(), bytes.size());
    storage.seek(12, kSeekStart);
    EXPECT_EQ(storage.remaining(), 20);
}

// ---- range-limiting window ----

TEST(RangeLimitingStorage, WindowOverThousandBytes)
{
    auto bytes = counting(1000);
    auto* inner = new MemoryStorage;
    inner->openBuffer(kModeRead, bytes.data(), bytes.size());
    inner->seek(140, kSeekStart);
    RangeLimitingStorage window;
    window.open(inner, true, 100, 50);
    EXPECT_EQ(window.mode(), kModeRead);
    EXPECT_EQ(window.state(), kStateGood);
    EXPECT_EQ(window.tell(), 40);
    EXPECT_EQ(window.remaining(), 10);

    std::array<uint8_t, 20> out{};
    EXPECT_EQ(window.read(out.data(), 20), 10u);
    EXPECT_EQ(out[0], 140);
    EXPECT_EQ(window.tell(), 50);
    EXPECT_EQ(window.read(out.data(), 20), 0u);

    window.seek(0, kSeekEnd);
    EXPECT_EQ(inner->tell(), 150);
    EXPECT_EQ(window.state(), kStateEnd);
    window.seek(60, kSeekEnd);
    EXPECT_EQ(window.state(), kStateError);
    window.seek(10, kSeekEnd);
    EXPECT_EQ(inner->tell(), 140);
    EXPECT_EQ(window.tell(), 40);
    EXPECT_EQ(window.state(), kStateGood);

    window.seek(-1, kSeekStart);
    EXPECT_EQ(window.state(), kStateError);
    window.seek(5, kSeekStart);
    EXPECT_EQ(window.tell(), 5);
    window.seek(-10, kSeekCurrent); // before the window
    EXPECT_EQ(window.state(), kStateError);
    EXPECT_EQ(window.tell(), -1);
    EXPECT_EQ(window.read(out.data(), 1), 0u);
}

TEST(RangeLimitingStorage, OpenEndedWindowPassesToInner)
{
    auto bytes = counting(64);
    MemoryStorage inner;
    inner.openBuffer(kModeRead, bytes.data(), bytes.size());
    inner.seek(16, kSeekStart);
    RangeLimitingStorage window;
    window.open(&inner, false, 16, 0);
    EXPECT_EQ(window.remaining(), 48);
    std::array<uint8_t, 64> out{};
    EXPECT_EQ(window.read(out.data(), 64), 48u);
    EXPECT_EQ(inner.state(), kStateError);
    window.seek(-8, kSeekEnd);
    EXPECT_EQ(window.state(), kStateError); // negative offsets only from the current position
    window.seek(0, kSeekStart);
    EXPECT_EQ(window.state(), kStateGood);
    window.seek(8, kSeekEnd);
    EXPECT_EQ(window.state(), kStateError); // the inner storage refuses a seek past its end
    window.close();
    EXPECT_EQ(window.tell(), -1);
    EXPECT_EQ(inner.state(), kStateError); // not owned: still there
}

// ---- file storage ----

using FileStorageTest = TempDir;

TEST_F(FileStorageTest, OpenFailures)
{
    FileStorage storage;
    EXPECT_FALSE(storage.open(utf8ToWide(m_dir.string()), kModeRead));
    EXPECT_EQ(storage.state(), kStateClosed);
    EXPECT_FALSE(storage.open(path("missing"), kModeRead));
    EXPECT_EQ(storage.state(), kStateError);
    EXPECT_FALSE(storage.open(path("x"), 7));
    EXPECT_EQ(storage.state(), kStateClosed);
    EXPECT_FALSE(fs::exists(m_dir / "x"));
    EXPECT_FALSE(storage.open(path("missing/inner"), kModeWrite));
    EXPECT_EQ(storage.state(), kStateError);
    storage.close();
    EXPECT_EQ(storage.state(), kStateClosed);
}

TEST_F(FileStorageTest, ModesAndSize)
{
    const std::u16string file = path("d\xC3\xA4ta.bin" /* UTF-8 name */);
    FileStorage storage;
    ASSERT_TRUE(storage.open(file, kModeReadWrite)); // creates the missing file
    EXPECT_EQ(storage.size(), 0u);
    EXPECT_EQ(storage.write("hello world", 11), 11u);
    EXPECT_EQ(storage.remaining(), 0);
    storage.seek(6, kSeekStart);
    EXPECT_EQ(storage.remaining(), 5);
    char out[16] = {};
    EXPECT_EQ(storage.read(out, 5), 5u);
    EXPECT_STREQ(out, "world");
    EXPECT_EQ(storage.state(), kStateGood); // the end flag is only set by a read that tries past
    EXPECT_EQ(storage.write("!", 1), 1u);   // read then write on one file
    storage.close();

    ASSERT_TRUE(storage.open(file, kModeRead));
    EXPECT_EQ(storage.size(), 12u);
    EXPECT_EQ(storage.path(), file);
    EXPECT_EQ(storage.read(out, 16), 12u);
    EXPECT_EQ(storage.state(), kStateError);
    EXPECT_EQ(std::string(out, 12), "hello world!");
    storage.seek(1, kSeekCurrent); // refused in the error state
    EXPECT_EQ(storage.state(), kStateError);
    storage.seek(-1, kSeekEnd); // clears the error
    EXPECT_EQ(storage.state(), kStateGood);
    EXPECT_EQ(storage.tell(), 11);
    EXPECT_EQ(storage.write("x", 1), 0u); // opened for reading
    EXPECT_EQ(storage.state(), kStateError);
    storage.seek(-1, kSeekStart);
    EXPECT_EQ(storage.state(), kStateError);

    ASSERT_TRUE(storage.open(file, kModeWrite)); // reopen closes first; "wb" truncates
    EXPECT_EQ(storage.size(), 0u);
    storage.close();
    EXPECT_EQ(fs::file_size(m_dir / "d\xC3\xA4ta.bin"), 0u);
    EXPECT_EQ(storage.tell(), -1);
}

TEST_F(FileStorageTest, ExclusiveLockAgainstAnotherProcess)
{
    const std::u16string file = path("locked");
    FileStorage holder;
    ASSERT_TRUE(holder.open(file, kModeReadWrite, kLockExclusiveNoWait));

    // The child reports whether it could open the file with each lock mode.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileStorage other;
        const bool locked = other.open(file, kModeRead, kLockExclusiveNoWait);
        const bool lockedState3 = !locked && other.state() == kStateError;
        FileStorage plain;
        const bool unlocked = plain.open(file, kModeRead, kLockNone);
        ::_exit(lockedState3 && unlocked ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    holder.close();
    FileStorage after;
    EXPECT_TRUE(after.open(file, kModeRead, kLockExclusiveWait));
}
