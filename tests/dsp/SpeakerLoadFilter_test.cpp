// Speaker-load filter: flat load, bilinear mapping of a record (checked against SciPy), the
// fallback for records that would give NaN or an unstable filter, and the hand-over.

#include "dsp/amps/SpeakerLoadFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

using OVN::DSP::SpeakerLoadFilter;
using OVN::DSP::SpeakerLoadRecord;

namespace {

// A plausible load: resonance near 100 Hz (section A), a rise near 2 kHz (B), and a first-order
// shelf (C) from a zero at 300 Hz and a pole at 5 kHz.
SpeakerLoadRecord typicalRecord()
{
    SpeakerLoadRecord r{};
    const float v[24] = {-20, 80, -20, -80, -15, 100, -15, -100, 0.9f, -300, 1800, -300, -1800,
                         -400, 2200, -400, -2200, 0.8f, -300, 0, -5000, 0, 1.5f, 0.7f};
    for (int i = 0; i < 24; ++i)
        r.values[i] = v[i];
    return r;
}

bool isFlat(const SpeakerLoadFilter::Coefficients& c, float b0, float gain)
{
    const float* all = &c.b0[0];
    for (int i = 0; i < 20; ++i)
        if (i != 2 && all[i] != 0.0f)
            return false;
    return c.b0[2] == b0 && c.outputGain == gain;
}

} // namespace

TEST(SpeakerLoadFilter, FlatLoadForKind27OrNoRecord)
{
    const SpeakerLoadRecord record = typicalRecord();
    const SpeakerLoadFilter::Options firstGen{false, false, 0.5f}, secondGen{false, true, 0.25f};
    EXPECT_TRUE(isFlat(SpeakerLoadFilter::compute(27, &record, 1000.0f, firstGen), 1.0f, 0.5f));
    EXPECT_TRUE(isFlat(SpeakerLoadFilter::compute(3, nullptr, 1000.0f, firstGen), 1.0f, 0.5f));
    EXPECT_TRUE(isFlat(SpeakerLoadFilter::compute(27, nullptr, 1000.0f, secondGen), 0.25f, 1.0f));
}

TEST(SpeakerLoadFilter, InactiveSectionsLeaveOnlySectionCAndTheOutputGain)
{
    const SpeakerLoadRecord record = typicalRecord();
    const auto c = SpeakerLoadFilter::compute(5, &record, 48000.0f / 3.14159265f, {false, false, 0.5f});
    for (int lane : {0, 1, 3})
        EXPECT_TRUE(c.b0[lane] == 0 && c.b1[lane] == 0 && c.b2[lane] == 0 && c.a1[lane] == 0 && c.a2[lane] == 0);
    EXPECT_FLOAT_EQ(c.b0[2], 1.5f);
    EXPECT_FLOAT_EQ(c.outputGain, 0.7f * 0.5f);
    const auto g = SpeakerLoadFilter::compute(5, &record, 48000.0f / 3.14159265f, {false, true, 0.5f});
    EXPECT_FLOAT_EQ(g.b0[2], 1.5f * 0.7f * 0.5f) << "level in the numerators";
    EXPECT_FLOAT_EQ(g.outputGain, 1.0f);
}

// z = (K + s) / (K - s) with s in Hz and K = rate / pi is SciPy's bilinear transform of the
// root 2 pi s at that rate.
TEST(SpeakerLoadFilter, SectionsMatchScipyBilinearTransform)
{
    const float rate = 44100.0f;
    const SpeakerLoadRecord r = typicalRecord();
    const auto c = SpeakerLoadFilter::compute(1, &r, rate / 3.14159265358979f, {true, false, 1.0f});
    const std::string out = testing::TempDir() + "speaker-load-scipy.txt";
    const std::string script =
        std::string(VT_PYTHON) +
        " -c \"import numpy as np, scipy.signal as s\n"
        "v=[-20,80,-20,-80,-15,100,-15,-100,0.9,-300,1800,-300,-1800,-400,2200,-400,-2200,0.8,-300,0,-5000,0,1.5,0.7]\n"
        "w=2*np.pi\n"
        "rows=[]\n"
        "for o in (0,9):\n"
        "  z=[w*complex(v[o],v[o+1]),w*complex(v[o+2],v[o+3])]; p=[w*complex(v[o+4],v[o+5]),w*complex(v[o+6],v[o+7])]\n"
        "  zd,pd,k=s.bilinear_zpk(z,p,1.0,fs=44100.0)\n"
        "  b=np.real(np.poly(zd))*v[o+8]; a=np.real(np.poly(pd)); rows.append(list(b)+list(a[1:]))\n"
        "zd,pd,k=s.bilinear_zpk([w*v[18]],[w*v[20]],1.0,fs=44100.0)\n"
        "b=np.real(np.poly(zd))*v[22]; a=np.real(np.poly(pd)); rows.append([b[0],b[1],0,a[1],0])\n"
        "open('" + out + "','w').write(' '.join('%.9g'%x for r in rows for x in r))\"";
    ASSERT_EQ(std::system(script.c_str()), 0);
    FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    double expected[15];
    for (double& e : expected)
        ASSERT_EQ(std::fscanf(f, "%lf", &e), 1);
    std::fclose(f);
    for (int lane = 0; lane < 3; ++lane) {
        const float got[5] = {c.b0[lane], c.b1[lane], c.b2[lane], c.a1[lane], c.a2[lane]};
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(got[k], expected[lane * 5 + k], 2e-5 * std::max(1.0, std::fabs(expected[lane * 5 + k])))
                << "lane " << lane << " coefficient " << k;
    }
}

TEST(SpeakerLoadFilter, DegenerateRecordsFallBackToTheFlatLoad)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        int index;
        float value;
        bool sectionsAB;
    } cases[] = {
        {"pole of section C in the right half-plane", 20, 500.0f, false},
        {"NaN zero of section C", 18, nan, false},
        {"infinite gain", 22, inf, false},
        {"infinite output gain", 23, inf, false},
        {"gain far beyond any load", 22, 1e30f, false},
        {"pole at the bilinear singularity", 20, 48000.0f / 3.14159265f, false},
        {"unstable pole pair of section A", 4, 800.0f, true},
        {"NaN pole of section B", 13, nan, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpeakerLoadRecord r = typicalRecord();
        r.values[c.index] = c.value;
        if (c.index == 4)
            r.values[6] = c.value;
        const auto coefficients = SpeakerLoadFilter::compute(2, &r, 48000.0f / 3.14159265f, {c.sectionsAB, false, 0.5f});
        EXPECT_TRUE(isFlat(coefficients, 1.0f, 0.5f));
    }
    // Silent sections may carry any poles: they are not used.
    SpeakerLoadRecord r = typicalRecord();
    r.values[4] = nan;
    EXPECT_FALSE(isFlat(SpeakerLoadFilter::compute(2, &r, 48000.0f / 3.14159265f, {false, false, 0.5f}), 1.0f, 0.5f));
}

TEST(SpeakerLoadFilter, PublishedSetTakesEffectAtPickUpAndSurvivesARateChange)
{
    SpeakerLoadFilter f;
    f.configure(48000.0f / 3.14159265f, {false, false, 2.0f});
    EXPECT_FLOAT_EQ(f.process(1.0f), 2.0f) << "flat";
    const SpeakerLoadRecord r = typicalRecord();
    f.set(4, &r);
    EXPECT_TRUE(isFlat(f.active(), 1.0f, 2.0f)) << "not before the audio side picks it up";
    f.pickUp();
    EXPECT_FLOAT_EQ(f.active().b0[2], 1.5f);
    const float a1At48k = f.active().a1[2];
    f.configure(96000.0f / 3.14159265f, {false, false, 2.0f});
    EXPECT_NE(f.active().a1[2], a1At48k) << "the record is recomputed for the new rate";
    f.set(27, nullptr);
    f.pickUp();
    EXPECT_TRUE(isFlat(f.active(), 1.0f, 2.0f));
}
