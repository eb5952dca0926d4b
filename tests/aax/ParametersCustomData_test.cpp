// The plug-in object's custom-data answers: the flag, the product code and name, the value
// text of a host slot and the challenge record's bounds.

#include "aax/ChannelConfiguration.h"
#include "aax/VellatonePlugIn.h"
#include "engine/ab/IInstrument.h"
#include "sys/aax/AAX.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace {

namespace AB = OVN::AB;

class TextInstrument : public AB::IInstrument {
public:
    explicit TextInstrument(AB::InterfaceBase* owner) : IInstrument(owner, 16) {}
    void process(uint32_t) override {}
    void audioStarted() override {}
    void channelEnableChanged(uint32_t, int32_t, bool) override {}
    void setSampleRate(uint32_t) override {}
    void reset() override {}
    bool valueToText(uint32_t slot, double, std::string& text) override
    {
        if (slot == 9)
            return false;
        text = "12.5 dB";
        return true;
    }
};

class AaxCustomData : public testing::Test {
protected:
    AaxCustomData()
    {
        AB::ChannelConfiguration configuration;
        configuration.inputStemFormat = AAX_eStemFormat_Stereo;
        configuration.outputStemFormat = AAX_eStemFormat_Stereo;
        plugIn = std::make_unique<VellatonePlugIn>(configuration);
        plugIn->attachInstrument(std::make_unique<TextInstrument>(plugIn.get()));
    }
    std::unique_ptr<VellatonePlugIn> plugIn;
};

TEST_F(AaxCustomData, SizesOfTheKinds)
{
    struct Case {
        uint32_t kind;
        bool known;
        uint32_t size;
        bool settable;
    } cases[] = {
        {0, true, 0, false}, {1, true, 24, false}, {2, true, 4, true},    {5, true, 280, false},
        {7, true, 4, false}, {14, true, 12, false}, {9, false, 0, false},
    };
    for (const Case& c : cases) {
        uint32_t size = 0;
        bool settable = false;
        EXPECT_EQ(plugIn->customDataSize(c.kind, size, settable), c.known) << c.kind;
        if (c.known) {
            EXPECT_EQ(size, c.size) << c.kind;
            EXPECT_EQ(settable, c.settable) << c.kind;
        }
    }
}

TEST_F(AaxCustomData, FlagProductCodeAndName)
{
    uint32_t value = 7;
    EXPECT_TRUE(plugIn->getCustomData(2, &value));
    EXPECT_EQ(value, 0u);
    uint32_t five = 5;
    EXPECT_TRUE(plugIn->setCustomData(2, &five, 0));
    EXPECT_TRUE(plugIn->getCustomData(2, &value));
    EXPECT_EQ(value, 1u);
    EXPECT_FALSE(plugIn->setCustomData(2, nullptr, 0));
    EXPECT_FALSE(plugIn->getCustomData(2, nullptr));

    std::array<char, 16> name;
    name.fill('#');
    EXPECT_TRUE(plugIn->getCustomData(14, name.data()));
    EXPECT_STREQ(name.data(), "Vellatone 7");
    EXPECT_EQ(name[12], '#'); // exactly the reported 12 bytes
    std::array<uint8_t, 4> code{};
    EXPECT_TRUE(plugIn->getCustomData(7, code.data()));
    EXPECT_EQ(std::memcmp(code.data(), VellatonePlugIn::kProductCode, 4), 0);
    EXPECT_FALSE(plugIn->getCustomData(7, nullptr));

    EXPECT_FALSE(plugIn->getCustomData(9, &value));
    EXPECT_FALSE(plugIn->setCustomData(9, &value, 0));
}

TEST_F(AaxCustomData, ValueTextIsAlwaysTerminated)
{
    struct Case {
        uint64_t capacity;
        const char* expected;
    } cases[] = {{64, "12.5 dB"}, {8, "12.5 dB"}, {7, "12.5 d"}, {1, ""}};
    for (const Case& c : cases) {
        std::array<char, 80> buffer;
        buffer.fill('#');
        AB::InterfaceBase::ValueTextRequest request{3, 0.5f, c.capacity, buffer.data()};
        EXPECT_TRUE(plugIn->getCustomData(5, &request)) << c.capacity;
        EXPECT_STREQ(buffer.data(), c.expected) << c.capacity;
        EXPECT_EQ(buffer[c.capacity], '#') << c.capacity; // nothing past the capacity
    }
    AB::InterfaceBase::ValueTextRequest missing{3, 0.5f, 16, nullptr};
    EXPECT_FALSE(plugIn->getCustomData(5, &missing));
    std::array<char, 16> buffer{};
    AB::InterfaceBase::ValueTextRequest none{3, 0.5f, 0, buffer.data()};
    EXPECT_FALSE(plugIn->getCustomData(5, &none));
    AB::InterfaceBase::ValueTextRequest noText{9, 0.5f, 16, buffer.data()};
    EXPECT_FALSE(plugIn->getCustomData(5, &noText));
}

TEST_F(AaxCustomData, ChallengeLengthsOutsideOneToThreeStepsAreRefused)
{
    std::array<uint8_t, 32> challenge{};
    for (size_t i = 0; i < challenge.size(); ++i)
        challenge[i] = uint8_t(i * 7 + 1);
    for (uint32_t length : {0u, 7u, 8u, 16u, 24u, 25u, 32u}) {
        std::array<uint8_t, 32> answer{};
        AB::InterfaceBase::ChallengeRequest request{1, length, challenge.data(), answer.data()};
        const bool accepted = length >= 8 && length <= 24;
        EXPECT_EQ(plugIn->getCustomData(1, &request), accepted) << length;
        const std::array<uint8_t, 32> untouched{};
        EXPECT_EQ(answer != untouched, accepted) << length;
        std::array<uint8_t, 32> second{};
        AB::InterfaceBase::ChallengeRequest again{1, length, challenge.data(), second.data()};
        EXPECT_EQ(plugIn->setCustomData(1, &again, 0), accepted) << length;
        EXPECT_EQ(second, answer) << length;
        // Bytes past the length stay as they were.
        for (size_t i = length; accepted && i < answer.size(); ++i)
            EXPECT_EQ(answer[i], 0) << length << " " << i;
    }
    std::array<uint8_t, 8> answer{};
    AB::InterfaceBase::ChallengeRequest wrongMode{2, 8, challenge.data(), answer.data()};
    EXPECT_FALSE(plugIn->getCustomData(1, &wrongMode));
    EXPECT_FALSE(plugIn->getCustomData(1, nullptr));
}

} // namespace
