// The two readings of the shared exponential table the effects use (pitch to frequency,
// decibels to gain), with the table's ends.

#include "dsp/Exp2TableReadings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Exp2TableReadings, ConvertsPitchesAndDecibels)
{
    struct Case {
        float in;
        double frequency;
    };
    for (const Case& k : {Case{69.0f, 440.0}, Case{57.0f, 220.0}, Case{0.0f, 8.1757989}, Case{127.0f, 12543.854},
                          Case{44.3756f, 440.0 * std::pow(2.0, (44.3756 - 69.0) / 12.0)}})
        EXPECT_NEAR(OVN::DSP::noteToFrequency(k.in), k.frequency, 3e-5 * k.frequency) << k.in;
    for (float d : {-120.0f, -60.0f, -20.0f, 0.0f, 6.0f, 20.0f, 60.0f, 120.0f}) {
        const double expected = std::pow(10.0, d / 20.0);
        EXPECT_NEAR(OVN::DSP::decibelsToGain(d), expected, 3e-5 * expected) << d;
    }
    EXPECT_EQ(OVN::DSP::decibelsToGain(0.0f), 1.0f);
    // Beyond the table: 0 below about -120.4 dB, 2^20 above about +120.4 dB.
    EXPECT_EQ(OVN::DSP::decibelsToGain(-121.0f), 0.0f);
    EXPECT_EQ(OVN::DSP::decibelsToGain(121.0f), 1048576.0f);
    EXPECT_EQ(OVN::DSP::Exp2Table::lookup(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}
