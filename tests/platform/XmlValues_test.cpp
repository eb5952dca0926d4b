// Number and byte-block texts of the XML layer.

#include "platform/xml/XmlValues.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

using namespace OVN::XML;

TEST(XmlValues, ReadsLeadingNumbers)
{
    struct Case {
        std::string text;
        int asInt;
        uint32_t asUInt;
        float asFloat;
    };
    const Case cases[] = {
        {"12abc", 12, 12, 12.0f},
        {"abc", 0, 0, 0.0f},
        {"", 0, 0, 0.0f},
        {" 7", 7, 7, 7.0f},
        {"\t-3", -3, 0xFFFFFFFDu, -3.0f},
        {"+5", 5, 5, 5.0f},
        {"1.5e2", 1, 1, 150.0f},
        {"-0.25", 0, 0, -0.25f},
        {"99999999999", std::numeric_limits<int>::max(), std::numeric_limits<uint32_t>::max(), 99999999999.0f},
        {"-99999999999", std::numeric_limits<int>::min(), std::numeric_limits<uint32_t>::max(), -99999999999.0f},
        {"4294967295", std::numeric_limits<int>::max(), 4294967295u, 4294967295.0f},
        {"12\xC3\xA9", 0, 0, 0.0f},   // a byte of 128 or more: not parsed at all
        {"3,5", 3, 3, 3.0f},           // "." is the only decimal separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toInt(c.text), c.asInt);
        EXPECT_EQ(toUInt(c.text), c.asUInt);
        EXPECT_FLOAT_EQ(toFloat(c.text), c.asFloat);
    }
}

TEST(XmlValues, WritesDecimalText)
{
    std::string value = "old";
    assignInt(value, -42);
    EXPECT_EQ(value, "-42");
    assignInt(value, std::numeric_limits<int>::min());
    EXPECT_EQ(value, "-2147483648");
    assignUInt(value, 4294967295u);
    EXPECT_EQ(value, "4294967295");

    // Six fixed decimals, as C's "%f" prints the value.
    for (float number : {0.5f, 0.1f, 0.0000001f, -1234.5678f, 1e10f, 0.0f}) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%f", static_cast<double>(number));
        assignFloat(value, number);
        EXPECT_EQ(value, expected);
    }
    assignFloat(value, 0.1f);
    EXPECT_EQ(value, "0.100000");
    assignFloat(value, 0.0000001f);
    EXPECT_EQ(value, "0.000000");
    EXPECT_EQ(toFloat(value), 0.0f);
}

TEST(XmlValues, Base64RoundTripAndDestinationSize)
{
    const std::array<uint8_t, 5> bytes{0x00, 0xFF, 0x10, 0x80, 0x7F};
    std::string value;
    assignBase64(value, bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(value, "AP8QgH8=");

    std::array<uint8_t, 4> tooShort{1, 2, 3, 4};
    EXPECT_FALSE(decodeBase64(value, tooShort.data(), static_cast<uint32_t>(tooShort.size())));
    EXPECT_EQ(tooShort, (std::array<uint8_t, 4>{1, 2, 3, 4}));

    std::array<uint8_t, 7> longer{9, 9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(decodeBase64(value, longer.data(), static_cast<uint32_t>(longer.size())));
    EXPECT_EQ(longer, (std::array<uint8_t, 7>{0x00, 0xFF, 0x10, 0x80, 0x7F, 9, 9}));

    std::array<uint8_t, 4> untouched{1, 2, 3, 4};
    for (const char* bad : {"AP8", "A!8=", "====x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(decodeBase64(bad, untouched.data(), static_cast<uint32_t>(untouched.size())));
        EXPECT_EQ(untouched, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    }
    EXPECT_TRUE(decodeBase64("", nullptr, 0));
}

} // namespace
