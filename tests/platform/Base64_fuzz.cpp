#include "platform/Base64.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

namespace {

// Random texts over the alphabet, padding and a few foreign bytes: decoding either raises the
// logic error or gives bytes that encode back to the same text (up to unused trailing bits).
TEST(Base64Fuzz, DecodeRejectsOrRoundTrips)
{
    static const char pool[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/==\n\r -_\x80\xff";
    std::mt19937 rng(7);
    int decoded = 0;
    for (int round = 0; round < 20000; ++round) {
        const size_t length = rng() % 40;
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            // Mostly valid digits, so that many texts decode.
            const size_t range = rng() % 8 == 0 ? sizeof pool - 1 : 64;
            text += pool[rng() % range];
        }
        if (rng() % 2 == 0 && length >= 2) {
            // Close with one or two pads.
            text.resize(length - 1 - rng() % 2);
            text.append(length - text.size(), '=');
        }
        try {
            const auto bytes = OVN::GP::base64Decode(text.data(), text.size());
            ++decoded;
            const std::string again = OVN::GP::base64Encode(bytes.data(), bytes.size());
            ASSERT_EQ(again.size(), text.size()) << text;
            const size_t pad = text.size() - text.find_last_not_of('=') - 1;
            const size_t firstFree = text.size() - pad - 1;
            ASSERT_EQ(again.substr(0, firstFree), text.substr(0, firstFree)) << text;
            ASSERT_EQ(again.substr(firstFree + 1), text.substr(firstFree + 1)) << text;
        } catch (const std::logic_error&) {
        }
    }
    EXPECT_GT(decoded, 1000);
}

} // namespace
