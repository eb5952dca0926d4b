#include "platform/Version.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using OVN::GP::Version;

namespace {

TEST(Version, ParsesBothForms) {
    struct Case {
        const char* text;
        int32_t major, minor, patch, candidate;
        bool hasCandidate;
        std::vector<std::string> preRelease;
        const char* build;
    };
    const Case cases[] = {
        {"1.2.3-alpha.1+exp.sha.5", 1, 2, 3, 0, false, {"alpha", "1"}, "exp.sha.5"},
        {"1.2.3-beta", 1, 2, 3, 0, false, {"beta"}, ""},
        {"1.2.3+build-7", 1, 2, 3, 0, false, {}, "build-7"},
        {"1.0.0-x-y.0.1a", 1, 0, 0, 0, false, {"x-y", "0", "1a"}, ""},
        {"7.0.2 (R0)", 7, 0, 2, 0, true, {}, ""},
        {"7.0.2 (RC3)", 7, 0, 2, 3, true, {}, ""},
        {"7.0.2 (C4)", 7, 0, 2, 4, true, {}, ""},
        {"7.0.2 (R9", 7, 0, 2, 9, true, {}, ""},
        {"7.0.2.5", 7, 0, 2, 5, true, {}, ""},
        {"7.0.2 5", 7, 0, 2, 5, true, {}, ""},
        {"7.0.2 -_ 6", 7, 0, 2, 6, true, {}, ""},
        {"7", 7, 0, 0, 0, false, {}, ""},
        {"7.1", 7, 1, 0, 0, false, {}, ""},
        {"  7_1/2  ", 7, 1, 2, 0, false, {}, ""},
        {"01.2.3", 1, 2, 3, 0, false, {}, ""}, // leading zeros: loose form only
        {"2147483647.0.0", 2147483647, 0, 0, 0, false, {}, ""},
        // Neither form, or a number beyond 32 bits: the zero version.
        {"v1.2.3", 0, 0, 0, 0, false, {}, ""},
        {"", 0, 0, 0, 0, false, {}, ""},
        {"1.2.3-", 0, 0, 0, 0, false, {}, ""},
        {"1.2.3-01", 1, 2, 3, 1, true, {}, ""}, // not semantic (leading zero): loose, candidate 1
        {"1.2.3.4.5", 0, 0, 0, 0, false, {}, ""},
        {"99999999999.0.0", 0, 0, 0, 0, false, {}, ""},
        {"2147483648.0.0", 0, 0, 0, 0, false, {}, ""},
        {"7.0.2 (RC99999999999)", 0, 0, 0, 0, false, {}, ""},
    };
    for (const Case& c : cases) {
        const Version v = Version::parse(c.text);
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.patch, c.patch) << c.text;
        EXPECT_EQ(v.candidate, c.candidate) << c.text;
        EXPECT_EQ(v.hasCandidate, c.hasCandidate) << c.text;
        EXPECT_EQ(v.preRelease, c.preRelease) << c.text;
        EXPECT_EQ(v.build, c.build) << c.text;
    }
    EXPECT_TRUE(Version::parse("").isZero());
    EXPECT_TRUE(Version::parse("99999999999.0.0").isZero());
    EXPECT_FALSE(Version::parse("0.0.0-a").preRelease.empty());
}

TEST(Version, WritesTheChosenNumberOfParts) {
    struct Case {
        const char* text;
        int parts;
        const char* expected;
    };
    const Case cases[] = {
        {"1.2.3-alpha.1+exp.sha.5", 5, "1.2.3-alpha.1+exp.sha.5"},
        {"1.2.3-alpha.1+exp.sha.5", 4, "1.2.3-alpha.1"},
        {"1.2.3-alpha.1+exp.sha.5", 3, "1.2.3"},
        {"1.2.3-beta", 5, "1.2.3-beta"},
        {"1.2.3+b", 4, "1.2.3"},
        {"1.2.3+b", 5, "1.2.3+b"},
        {"7.0.2", 4, "7.0.2.0"},
        {"7.0.2 (RC3)", 4, "7.0.2.3"},
        {"7.0.2 (RC3)", 2, "7.0"},
        {"7.0.2", 1, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Version::parse(c.text).toString(c.parts), c.expected) << c.text << " / " << c.parts;
    EXPECT_EQ(Version(-1, 0, 0).toString(3), "4294967295.0.0"); // numbers are written unsigned
}

TEST(Version, PackedIntegerGivesThreeNumbers) {
    EXPECT_EQ(Version(10300004).toString(3), "1.3.4");
    EXPECT_EQ(Version(10700014).toString(3), "1.7.14");
    EXPECT_EQ(Version(0).toString(4), "0.0.0.0");
    EXPECT_EQ(Version(2147483647).toString(3), "214.74.83647");
}

// Each list is in ascending order; every pair is checked both ways with every operator.
void expectAscending(const std::vector<std::string>& texts) {
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = 0; j < texts.size(); ++j) {
            const Version a = Version::parse(texts[i]), b = Version::parse(texts[j]);
            const std::string pair = texts[i] + " vs " + texts[j];
            EXPECT_EQ(a < b, i < j) << pair;
            EXPECT_EQ(a > b, i > j) << pair;
            EXPECT_EQ(a <= b, i <= j) << pair;
            EXPECT_EQ(a >= b, i >= j) << pair;
            EXPECT_EQ(a == b, i == j) << pair;
            EXPECT_EQ(a != b, i != j) << pair;
        }
    }
}

TEST(Version, OrdersBySemanticVersionPrecedence) {
    expectAscending({"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
                     "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"});
    expectAscending({"0.0.1", "0.1.0", "1.0.0", "1.0.10", "1.10.0", "10.0.0", "2147483647.0.0"});
    expectAscending({"7.0.2 (RC3)", "7.0.2 (RC5)", "7.0.3"});
    // Numeric identifiers beyond 32 bits order by value without failing.
    expectAscending({"1.0.0-2147483647", "1.0.0-2147483648", "1.0.0-99999999999", "1.0.0-100000000000",
                     "1.0.0-100000000001", "1.0.0-a"});
}

TEST(Version, EquivalentVersions) {
    const std::pair<const char*, const char*> equal[] = {
        {"1.2.3+a", "1.2.3+b"},
        {"7.0.2 (R0)", "7.0.2"},
        {"7.0.2 (RC4)", "7.0.2"}, // a candidate only orders versions that both carry one
        {"7.0.2.0", "7.0.2 (R0)"},
        {"1.2", "1.2.0"},
    };
    for (const auto& [a, b] : equal) {
        const Version va = Version::parse(a), vb = Version::parse(b);
        EXPECT_TRUE(va == vb) << a << " / " << b;
        EXPECT_FALSE(va > vb || vb > va) << a << " / " << b;
    }
    // Identifiers made by hand with leading zeros compare by value.
    EXPECT_TRUE(Version(1, 0, 0, {"01", "a"}) < Version(1, 0, 0, {"1", "b"}));
    EXPECT_TRUE(Version(1, 0, 0, {"007"}) == Version(1, 0, 0, {"7"}));
}

TEST(Version, OverlongOrHostileTextsGiveTheZeroVersion) {
    const std::string longIdentifier(1000, 'a');
    EXPECT_EQ(Version::parse("1.2.3-" + longIdentifier).preRelease, std::vector<std::string>{longIdentifier});
    EXPECT_TRUE(Version::parse(std::string(200000, '1')).isZero());
    EXPECT_TRUE(Version::parse("1.2.3-" + std::string(200000, 'a')).isZero());
    EXPECT_TRUE(Version::parse(std::string(100000, ' ') + "1").isZero());
}

TEST(Version, ParsesConcurrently) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i)
                ASSERT_EQ(Version::parse("7.0." + std::to_string(i) + " (RC2)").toString(4),
                          "7.0." + std::to_string(i) + ".2");
        });
    for (auto& thread : threads)
        thread.join();
}

} // namespace
