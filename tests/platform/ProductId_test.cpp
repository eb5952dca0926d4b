#include "platform/ProductId.h"

#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using OVN::GP::ProductId;

namespace {

TEST(ProductId, TextFormRoundTrips) {
    struct Case {
        uint32_t id;
        const char* text;
        uint32_t readBack;
    };
    const Case cases[] = {
        {0, "000", 0},
        {255, "0ff", 255},
        {4095, "fff", 4095},
        {4096, "00G", 4096},
        {4097, "00H", 4097},
        {4098, "00I", 4098}, // the base-36 digits I and O read back
        {4104, "00O", 4104},
        {4116, "010", 16},   // all-hexadecimal texts are read as hexadecimal
        {4131, "01F", 31},
        {4132, "01G", 4132},
        {50735, "ZZZ", 50735},
        {50736, "1000", 0}, // beyond the range: a longer text (not read back)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OVN::GP::productIdToText(c.id), c.text) << c.id;
        if (c.id <= ProductId::kMaxValue) {
            EXPECT_EQ(OVN::GP::productIdFromText(c.text), c.readBack) << c.text;
        }
    }
    // Every valid id whose text holds a letter beyond F reads back as itself.
    for (uint32_t id = 4096; id <= ProductId::kMaxValue; ++id) {
        const std::string text = OVN::GP::productIdToText(id);
        ASSERT_EQ(text.size(), 3u);
        if (text.find_first_of("GHIJKLMNOPQRSTUVWXYZ") != std::string::npos) {
            ASSERT_EQ(OVN::GP::productIdFromText(text), id) << text;
        }
    }
}

TEST(ProductId, ReadsLenientlyAndRejectsOtherCharacters) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"0FF", 255}, {"0ff", 255}, {"00g", 4096}, {"zzzz", 50735}, {"zzz!", 50735}, {"ff", 255},
        {"G", 4096}, {"1o0", 4080 + 1 * 1296 + 24 * 36}, {"1O0", 4080 + 1 * 1296 + 24 * 36},
        {"a-b", 0}, {"", 0}, {" ff", 0}, {"f\xC3\xA9", 0}, {"0f\n", 0},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(OVN::GP::productIdFromText(text), value) << text;
        EXPECT_EQ(OVN::GP::parseProductId(text).value(), value) << text;
    }
}

TEST(ProductId, ValueRangeAndComparison) {
    EXPECT_EQ(ProductId(50735).value(), 50735u);
    EXPECT_EQ(ProductId(50736).value(), 0u);
    EXPECT_TRUE(ProductId(50736).isNull());
    EXPECT_TRUE(ProductId(7).isValid());
    EXPECT_FALSE(ProductId().isValid());
    EXPECT_TRUE(ProductId(3) < ProductId(4096));
    EXPECT_TRUE(ProductId(3) == OVN::GP::parseProductId("003"));
    EXPECT_TRUE(ProductId(3) != ProductId(4));
}

TEST(ProductId, StreamsAsAUtf16String) {
    for (int32_t order : {OVN::GP::kByteOrderNative, OVN::GP::kByteOrderSwapped}) {
        OVN::GP::MemoryStream out;
        out.setByteOrder(order);
        ASSERT_TRUE(out.memory().openOwned(OVN::GP::kModeWrite, 0, 64));
        ASSERT_TRUE(OVN::GP::writeProductIdText(ProductId(4096), out));
        ASSERT_TRUE(OVN::GP::writeProductIdText(ProductId(255), out));
        const uint64_t size = out.memory().position();
        std::vector<uint8_t> bytes(out.memory().data(), out.memory().data() + size);

        const std::vector<uint8_t> little = {3, 0, 0, 0, '0', 0, '0', 0, 'G', 0, 3, 0, 0, 0, '0', 0, 'f', 0, 'f', 0};
        const std::vector<uint8_t> big = {0, 0, 0, 3, 0, '0', 0, '0', 0, 'G', 0, 0, 0, 3, 0, '0', 0, 'f', 0, 'f'};
        EXPECT_EQ(bytes, order == OVN::GP::kByteOrderNative ? little : big);

        OVN::GP::MemoryStream in;
        in.setByteOrder(order);
        ASSERT_TRUE(in.memory().openBuffer(OVN::GP::kModeRead, bytes.data(), bytes.size()));
        ProductId first, second;
        EXPECT_TRUE(OVN::GP::readProductIdText(first, in));
        EXPECT_TRUE(OVN::GP::readProductIdText(second, in)); // the end-of-data state still reads
        EXPECT_EQ(first.value(), 4096u);
        EXPECT_EQ(second.value(), 255u);
    }
}

TEST(ProductId, StreamFailuresLeaveTheIdUnchanged) {
    const ProductId original(42);
    ProductId id = original;

    OVN::GP::Stream detached;
    EXPECT_FALSE(OVN::GP::readProductIdText(id, detached));
    EXPECT_FALSE(OVN::GP::writeProductIdText(id, detached));

    OVN::GP::MemoryStream closed;
    EXPECT_FALSE(OVN::GP::readProductIdText(id, closed));
    EXPECT_FALSE(OVN::GP::writeProductIdText(id, closed));

    uint8_t text[] = {3, 0, 0, 0, '0', 0, 'f', 0, 'f', 0};
    OVN::GP::MemoryStream readOnly;
    ASSERT_TRUE(readOnly.memory().openBuffer(OVN::GP::kModeRead, text, sizeof text));
    EXPECT_FALSE(OVN::GP::writeProductIdText(id, readOnly));
    OVN::GP::MemoryStream writeOnly;
    ASSERT_TRUE(writeOnly.memory().openBuffer(OVN::GP::kModeWrite, text, sizeof text));
    EXPECT_FALSE(OVN::GP::readProductIdText(id, writeOnly));

    OVN::GP::MemoryStream failed;
    ASSERT_TRUE(failed.memory().openBuffer(OVN::GP::kModeRead, text, sizeof text));
    failed.memory().setState(OVN::GP::kStateError);
    EXPECT_FALSE(OVN::GP::readProductIdText(id, failed));

    // A count beyond the data, and a cut-off count.
    for (size_t length : {sizeof text - 1, size_t(2)}) {
        OVN::GP::MemoryStream truncated;
        ASSERT_TRUE(truncated.memory().openBuffer(OVN::GP::kModeRead, text, length));
        EXPECT_FALSE(OVN::GP::readProductIdText(id, truncated)) << length;
    }

    // A fixed block too small for the text.
    uint8_t small[6];
    OVN::GP::MemoryStream full;
    ASSERT_TRUE(full.memory().openBuffer(OVN::GP::kModeWrite, small, sizeof small));
    EXPECT_FALSE(OVN::GP::writeProductIdText(id, full));

    EXPECT_EQ(id, original);
}

} // namespace
