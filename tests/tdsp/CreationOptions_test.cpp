#include "tdsp/element/ChannelConfig.h"
#include "tdsp/util/String.h"
#include "tdsp/wrapper/CreationOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

TEST(ChannelConfig, NamesAndMappingIds)
{
    struct Case {
        std::uint32_t id;
        const char* name;
        unsigned channels;
    };
    const Case cases[] = {
        {0, "Mono", 1},       {1, "Stereo", 2},      {2, "Mid-Side", 2},     {8, "5.1", 6},
        {11, "7.0.2", 9},     {12, "7.1", 8},        {14, "7.1.2", 10},      {15, "3->3", 3},
        {21, "9->9", 9},      {36, "24->24", 24},    {37, "?", 0},           {38, "LCR", 3},
        {40, "5.1", 6},       {45, "7.1.2 FILM", 10}, {46, "7.0.2 FILM", 9}, {47, "?", 0},
        {0xFFFFFFFFu, "?", 0},
    };
    for (const Case& c : cases) {
        const auto config = static_cast<DSP::ChannelConfig>(c.id);
        EXPECT_EQ(DSP::GetChannelConfigName(config), String(c.name)) << c.id;
        EXPECT_EQ(DSP::GetNumChannels(config), c.channels) << c.id;
    }
    for (std::uint32_t id = 0; id < 60; ++id)
        EXPECT_EQ(DSP::IsChannelMappingConfig(static_cast<DSP::ChannelConfig>(id)), id >= 15 && id <= 36) << id;
}

std::optional<CreationOptions> parse(const char* rate, const char* layout)
{
    const char* options[] = {rate, layout};
    return parseCreationOptions(2, options);
}

TEST(CreationOptions, LayoutTextsAndTheirIds)
{
    char rate[32];
    std::snprintf(rate, sizeof rate, "%f", 44100.0);
    struct Case {
        const char* layout;
        int id; // -1: refused
    };
    const Case cases[] = {
        {"Stereo", 1}, {"mono", 0}, {"MONO", 0}, {"5->5", 17}, {"24->24", 36}, {"3->3", 15},
        {"2", 2},       // the last id with two channels is Mid-Side
        {"1", 0}, {"6", 18}, {"24", 36}, {"5.1", 8}, {"7.0.2", 11}, {"7.1 sdds", 13}, {"Mid-Side", 2},
        {"0", -1}, {"LCR", -1}, {"5.1 FILM", -1}, {"5.1 DTS", -1}, {"?", -1}, {"", -1}, {nullptr, -1},
        {" Stereo", -1}, {"Stereo ", -1}, {"25->25", -1}, {"25", -1}, {"9", 21},
    };
    for (const Case& c : cases) {
        const auto parsed = parse(rate, c.layout);
        if (c.id < 0) {
            EXPECT_FALSE(parsed.has_value()) << (c.layout ? c.layout : "null");
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << c.layout;
        EXPECT_EQ(static_cast<int>(parsed->channelConfig), c.id) << c.layout;
        EXPECT_EQ(parsed->sampleRate, 44100.0f) << c.layout;
    }
}

TEST(CreationOptions, SampleRateTexts)
{
    struct Case {
        const char* rate;
        std::optional<float> expected;
    };
    const Case cases[] = {
        {"48000", 48000.0f}, {"96000.000000", 96000.0f}, {"44,1", 44.1f}, {"44.1", 44.1f},
        {"  48000\t", 48000.0f}, {"1e3", 1000.0f},
        // Full-width digits and point, as UTF-8.
        {"\xEF\xBC\x94\xEF\xBC\x98\xEF\xBC\x8E\xEF\xBC\x95", 48.5f},
        {"4\xE3\x80\x82" "5", 4.5f},
        {"", std::nullopt}, {nullptr, std::nullopt}, {"0", std::nullopt}, {"-0", std::nullopt},
        {"0.0", std::nullopt}, {"1e-50", std::nullopt}, {"44100 Hz", std::nullopt},
        {"abc", std::nullopt}, {"1,000.5", std::nullopt}, {"   ", std::nullopt},
        // Rates no element can be sized from.
        {"-44100", std::nullopt}, {"\xE2\x88\x92" "2", std::nullopt}, {"inf", std::nullopt},
        {"-inf", std::nullopt}, {"nan", std::nullopt}, {"1e300", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = parse(c.rate, "Stereo");
        const char* shown = c.rate ? c.rate : "null";
        if (!c.expected) {
            EXPECT_FALSE(parsed.has_value()) << shown;
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << shown;
        EXPECT_FLOAT_EQ(parsed->sampleRate, *c.expected) << shown;
        EXPECT_EQ(parsed->channelConfig, DSP::ChannelConfig::Stereo);
    }
}

TEST(CreationOptions, OnlyExactlyTwoOptions)
{
    const char* three[] = {"48000", "Stereo", "extra"};
    EXPECT_TRUE(parseCreationOptions(2, three).has_value());
    EXPECT_FALSE(parseCreationOptions(1, three).has_value());
    EXPECT_FALSE(parseCreationOptions(3, three).has_value());
    EXPECT_FALSE(parseCreationOptions(0, nullptr).has_value());
    EXPECT_FALSE(parseCreationOptions(-2, three).has_value());
    EXPECT_FALSE(parseCreationOptions(2, nullptr).has_value());
}

TEST(TdspString, NormalizeDecimalPointKeepsEmptyAndTrims)
{
    EXPECT_EQ(String().normalizeDecimalPoint(), String());
    EXPECT_EQ(String(" 1,5 ").normalizeDecimalPoint(), String("1.5"));
    EXPECT_EQ(String("\xEF\xBC\x8D" "3").normalizeDecimalPoint(), String("-3"));
    EXPECT_EQ(String("\xE2\x88\x92" "2\xE3\x80\x82" "5").normalizeDecimalPoint(), String("-2.5"));
    // Other non-ASCII text is kept byte for byte.
    EXPECT_EQ(String("\xC3\xA9" "1").normalizeDecimalPoint(), String("\xC3\xA9" "1"));
}

} // namespace
