// Resource storages over the test program's own resource table (made at build time from
// files) and over the embedded-resource registry.

#include "platform/ModuleResources.h"
#include "platform/ResourceRegistry.h"
#include "platform/ResourceStorage.h"
#include "platform/ResourceStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace OVN::GP {
namespace {

const char kThisModule = 0;

ModuleHandle thisModule()
{
    return ModuleResources::moduleContaining(&kThisModule);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string allBytes()
{
    std::string bytes;
    for (int round = 0; round < 3; ++round) {
        for (int value = 0; value < 256; ++value)
            bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::string readAll(ResourceStorage& storage)
{
    std::string bytes;
    char chunk[100];
    while (storage.good()) {
        const uint64_t delivered = storage.read(chunk, sizeof chunk);
        bytes.append(chunk, delivered);
    }
    return bytes;
}

TEST(ResourceStorage, OpensTheBlocksEmbeddedInTheProgramByTypeAndName)
{
    const std::string greeting = readFile(std::string(VT_TEST_DATA_DIR) + "/resources/greeting.txt");
    ASSERT_FALSE(greeting.empty());
    struct Case {
        const char* type;
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"DATA", "greeting", greeting},
        {"DATA", "#101", greeting},
        {"BIN", "all-bytes", allBytes()},
        {"DATA", "empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceStorage storage;
        ASSERT_TRUE(storage.open(thisModule(), c.name, c.type));
        EXPECT_EQ(storage.mode(), kModeRead);
        EXPECT_EQ(storage.state(), kStateGood);
        EXPECT_EQ(storage.remaining(), static_cast<int64_t>(c.bytes.size()));
        EXPECT_EQ(readAll(storage), c.bytes);
        // The last read asked past the end.
        EXPECT_EQ(storage.state(), kStateError);
        EXPECT_EQ(storage.tell(), static_cast<int64_t>(c.bytes.size()));
    }
}

TEST(ResourceStorage, ReadAndSeekFollowTheInnerMemoryStorage)
{
    ResourceStorage storage;
    ASSERT_TRUE(storage.open(thisModule(), "all-bytes", "BIN"));
    char bytes[4] = {};
    EXPECT_EQ(storage.read(bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, 4), std::string("\x00\x01\x02\x03", 4));
    storage.seek(-2, kSeekEnd);
    EXPECT_EQ(storage.tell(), 766);
    EXPECT_EQ(storage.read(bytes, 2), 2u);
    EXPECT_EQ(storage.state(), kStateEnd);
    EXPECT_EQ(storage.remaining(), 0);

    storage.seek(1, kSeekEnd); // beyond the end: error, position kept
    EXPECT_EQ(storage.state(), kStateError);
    EXPECT_EQ(storage.tell(), 768);
    storage.seek(-10, kSeekCurrent); // does nothing in the error state
    EXPECT_EQ(storage.tell(), 768);
    EXPECT_EQ(storage.read(bytes, 1), 0u);

    storage.seek(255, kSeekStart); // a seek from the start clears the error
    EXPECT_EQ(storage.state(), kStateGood);
    EXPECT_EQ(storage.read(bytes, 1), 1u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 255);
}

TEST(ResourceStorage, RefusesWritesAndLeavesTheBytesAlone)
{
    ResourceStorage storage;
    ASSERT_TRUE(storage.open(thisModule(), "all-bytes", "BIN"));
    const char zeros[8] = {};
    EXPECT_EQ(storage.write(zeros, sizeof zeros), 0u);
    EXPECT_EQ(storage.state(), kStateError);
    char byte = 0;
    EXPECT_EQ(storage.read(&byte, 1), 0u);

    storage.seek(7, kSeekStart);
    ASSERT_EQ(storage.state(), kStateGood);
    ASSERT_EQ(storage.read(&byte, 1), 1u);
    EXPECT_EQ(byte, 7);
}

TEST(ResourceStorage, ClosedStorageReadsNothingAndDoesNotMove)
{
    ResourceStorage storage;
    char byte = 0;
    EXPECT_FALSE(storage.isOpen());
    EXPECT_EQ(storage.read(&byte, 1), 0u);
    EXPECT_EQ(storage.tell(), -1);
    EXPECT_EQ(storage.remaining(), -1);
    for (int32_t origin : {kSeekStart, kSeekCurrent, kSeekEnd}) {
        storage.seek(0, origin);
        EXPECT_EQ(storage.state(), kStateClosed);
    }
}

TEST(ResourceStorage, AResourceNoModuleCarriesIsReportedAndLeavesTheStorageClosed)
{
    struct Case {
        ModuleHandle module;
        const char* name;
        const char* type;
    };
    // The module of the C library carries none of the program's resources.
    const ModuleHandle libc = ModuleResources::moduleContaining(reinterpret_cast<const void*>(&std::strlen));
    ASSERT_NE(libc, thisModule());
    const Case cases[] = {
        {thisModule(), "greeting", "LOCA"},  // right name, wrong type
        {thisModule(), "missing", "DATA"},   // no such name
        {libc, "greeting", "DATA"},          // another module
        {nullptr, "greeting", "DATA"},       // no module
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceStorage storage;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(storage.open(c.module, c.name, c.type));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("cannot resolve resource: ") + c.name + "\n");
        EXPECT_EQ(storage.state(), kStateClosed);
    }
}

TEST(ResourceStorage, FallsBackToTheRegistryByName)
{
    static const char kBlock[] = "registered bytes";
    ResourceRegistry::add("fallback-block", std::strlen("fallback-block"), kBlock, sizeof kBlock - 1);

    ResourceStorage fromModuleCall;
    ASSERT_TRUE(fromModuleCall.open(thisModule(), "fallback-block", "DATA"));
    EXPECT_EQ(readAll(fromModuleCall), "registered bytes");

    ResourceStorage direct;
    ASSERT_TRUE(direct.openFromRegistry("fallback-block"));
    EXPECT_EQ(direct.remaining(), 16);

    // A name whose block has no bytes opens nothing and is not reported.
    ResourceRegistry::add("null-block", std::strlen("null-block"), nullptr, 0);
    ResourceStorage none;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(none.openFromRegistry("null-block"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(none.state(), kStateClosed);
}

TEST(ResourceRegistry, FindsByNameBytesAndThrowsForAnUnknownName)
{
    static const char kFirst[] = "first";
    static const char kSecond[] = "second";
    // Only the given length of a name counts.
    ResourceRegistry::add("registry-name-tail", 13, kFirst, 5);
    EXPECT_EQ(ResourceRegistry::find("registry-name", 13).data, kFirst);
    ResourceRegistry::add("registry-name", 13, kSecond, 6); // replaces
    const ResourceBlock block = ResourceRegistry::find("registry-name-other", 13);
    EXPECT_EQ(block.data, kSecond);
    EXPECT_EQ(block.size, 6u);

    try {
        ResourceRegistry::find("registry-nam", 12);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "resource not found");
    }
}

TEST(ResourceStream, ReadsTypedValuesFromAResource)
{
    ResourceStream stream;
    EXPECT_EQ(stream.byteOrder(), kByteOrderNative);
    EXPECT_EQ(stream.storage(), &stream.resource());
    ASSERT_TRUE(stream.resource().open(thisModule(), "all-bytes", "BIN"));
    EXPECT_EQ(stream.readUInt32(), 0x03020100u);
    stream.setByteOrder(kByteOrderSwapped);
    EXPECT_EQ(stream.readUInt16(), 0x0405u);
    EXPECT_EQ(stream.readUInt8(), 6u);
}

} // namespace
} // namespace OVN::GP
