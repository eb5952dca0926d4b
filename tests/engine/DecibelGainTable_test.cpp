#include "engine/gain/DecibelGainTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using OVN::DSP::DecibelGainTable;

namespace {

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(DecibelGainTable, FixedPoints) {
    const DecibelGainTable& table = DecibelGainTable::shared();
    EXPECT_EQ(table.lookup(1200.0f), 1.0f);
    EXPECT_EQ(table.lookup(0.0f), std::ldexp(1.0f, -20));
    EXPECT_EQ(table.lookup(2400.0f), std::ldexp(1.0f, 20));
    EXPECT_EQ(table.lookup(2400.7f), std::ldexp(1.0f, 20));
    EXPECT_EQ(table.lookup(1e9f), std::ldexp(1.0f, 20));
    EXPECT_EQ(table.lookup(-1.0f), 0.0f);
    EXPECT_EQ(table.lookup(-250.5f), 0.0f);
    EXPECT_EQ(table.entry(2400).delta, 0.0f);
    EXPECT_FLOAT_EQ(table.lookup(DecibelGainTable::indexForDecibels(-6.0206f)), 0.5f);
    EXPECT_NEAR(table.lookup(DecibelGainTable::indexForDecibels(20.0f)), 10.0f, 10.0f * 2e-5f);
}

TEST(DecibelGainTable, HalfwayIsTheMeanOfNeighbours) {
    const DecibelGainTable& table = DecibelGainTable::shared();
    for (int32_t i : {0, 1, 599, 1199, 1200, 2399}) {
        const float mean = (table.entry(i).value + table.entry(i + 1).value) / 2.0f;
        EXPECT_FLOAT_EQ(table.lookup(float(i) + 0.5f), mean) << i;
        EXPECT_EQ(table.entry(i).delta, table.entry(i + 1).value - table.entry(i).value) << i;
    }
}

// Every entry against Python's own power function, rounded to single precision by struct.
TEST(DecibelGainTable, ValuesMatchPython) {
    const std::string command = std::string(VT_PYTHON) +
                                " -c 'import struct\nfor i in range(2401): "
                                "print(struct.unpack(\"<I\", struct.pack(\"<f\", 2.0 ** (i / 60 - 20)))[0])'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<uint32_t> expected;
    unsigned long bits = 0;
    while (std::fscanf(pipe, "%lu", &bits) == 1)
        expected.push_back(uint32_t(bits));
    pclose(pipe);
    ASSERT_EQ(expected.size(), 2401u);
    const DecibelGainTable& table = DecibelGainTable::shared();
    for (int32_t i = 0; i <= DecibelGainTable::kLastIndex; ++i) {
        const int64_t ulps = int64_t(bitsOf(table.entry(i).value)) - int64_t(expected[size_t(i)]);
        EXPECT_LE(std::abs(ulps), 1) << i; // double-precision power functions may differ in the last bit
    }
}

} // namespace
