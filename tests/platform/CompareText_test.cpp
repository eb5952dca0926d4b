#include "platform/CompareText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

int sign(int value) { return (value > 0) - (value < 0); }

TEST(CompareText, FoldsCaseOrComparesBytes) {
    struct Case {
        const char* a;
        const char* b;
        int folded;   // exact result without case sensitivity
        int strictSign;
    };
    const Case cases[] = {
        {"abc", "ABD", 'C' - 'D', 1},
        {"abc", "ABC", 0, 1},
        {"abc", "abc", 0, 0},
        {"", "", 0, 0},
        {"ab", "abc", -'C', -1},
        {"abcd", "ABC", 'D', 1},
        {"Zeta", "alpha", 'Z' - 'A', -1},
        {"a[", "A{", '[' - '{', 1},
        {"\xC3\xA9", "\xC3\xA9", 0, 0},      // bytes above 127 compare without sign trouble
        {"a\xE9", "ae", 0xE9 - 'E', 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OVN::GP::compareText(c.a, c.b, false), c.folded) << c.a << " / " << c.b;
        EXPECT_EQ(sign(OVN::GP::compareText(c.a, c.b, true)), c.strictSign) << c.a << " / " << c.b;
        EXPECT_EQ(sign(OVN::GP::compareText(c.a, c.b, true)), sign(std::strcmp(c.a, c.b)));
    }
}

} // namespace
