// Random and mutated texts through the readers of identifier texts that come from outside
// (update notifications, stored items): none may crash, throw unexpectedly or misread.
#include "platform/MemoryStream.h"
#include "platform/ProductId.h"
#include "platform/Uuid.h"
#include "platform/Version.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using OVN::GP::Version;

namespace {

constexpr int kRounds = 20000;

std::string mutate(std::mt19937& random, std::string text) {
    static const char letters[] = "0123456789.-+_/ ()RCabczAZIO\t\xC3\xA9";
    static const std::string alphabet(letters, sizeof letters); // the terminating zero too
    const int edits = 1 + int(random() % 4);
    for (int i = 0; i < edits; ++i) {
        const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        const char c = alphabet[random() % alphabet.size()];
        switch (random() % 3) {
        case 0: text.insert(text.begin() + at, c); break;
        case 1: if (at < text.size()) text.erase(at, 1); break;
        default: if (at < text.size()) text[at] = c; break;
        }
    }
    return text;
}

TEST(IdentifierTextsFuzz, VersionParsingAndOrderNeverFail) {
    std::mt19937 random(1);
    const std::vector<std::string> seeds = {"1.2.3-alpha.1+exp.sha.5", "7.0.2 (RC3)", "7.0.2.5", "01.2",
                                            "1.0.0-99999999999", "4294967296.1.1"};
    Version previous;
    for (int i = 0; i < kRounds; ++i) {
        const std::string text = mutate(random, seeds[i % seeds.size()]);
        Version v;
        ASSERT_NO_THROW(v = OVN::GP::Version::parse(text)) << text;
        // Ordering stays a strict weak order on what parsing produces.
        ASSERT_FALSE(v < v) << text;
        ASSERT_FALSE((v < previous) && (previous < v)) << text;
        // A semantic version writes back to a text that reads as the same version.
        const Version again = OVN::GP::Version::parse(v.toString(5));
        if (!v.hasCandidate) {
            ASSERT_TRUE(again == v) << text << " -> " << v.toString(5);
        }
        previous = v;
    }
}

TEST(IdentifierTextsFuzz, UuidParsingAcceptsExactly32Digits) {
    std::mt19937 random(2);
    for (int i = 0; i < kRounds; ++i) {
        std::string text = mutate(random, "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
        size_t digits = 0;
        for (char c : text)
            digits += std::isxdigit(static_cast<unsigned char>(c)) ? 1 : 0;
        try {
            const OVN::GP::Uuid value = OVN::GP::Uuid::fromString(text);
            ASSERT_EQ(digits, 32u) << text;
            ASSERT_EQ(OVN::GP::Uuid::fromString(value.toString()), value);
        } catch (const std::invalid_argument&) {
            ASSERT_NE(digits, 32u) << text;
        }
    }
}

TEST(IdentifierTextsFuzz, ProductIdStreamsOfRandomBytes) {
    std::mt19937 random(3);
    for (int i = 0; i < kRounds; ++i) {
        std::vector<uint8_t> bytes(random() % 16);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random() % 4 == 0 ? random() % 8 : random());
        OVN::GP::MemoryStream in;
        ASSERT_TRUE(in.memory().openBuffer(OVN::GP::kModeRead, bytes.data(), bytes.size()));
        OVN::GP::ProductId id(7);
        if (OVN::GP::readProductIdText(id, in)) {
            ASSERT_LE(id.value(), OVN::GP::ProductId::kMaxValue);
        } else {
            ASSERT_EQ(id.value(), 7u);
        }
        const std::string text(bytes.begin(), bytes.end());
        ASSERT_LE(OVN::GP::productIdFromText(text), OVN::GP::ProductId::kMaxValue);
    }
}

} // namespace
