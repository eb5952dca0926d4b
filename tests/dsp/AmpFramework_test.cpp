// Building blocks shared by the amplifier models: exponential table, oversampling, stage
// tables and their operating points, the parameter ramp and the value-set hand-over.

#include "dsp/amps/AmpOversampler.h"
#include "dsp/amps/AmpRamp.h"
#include "dsp/amps/ExpTable.h"
#include "dsp/amps/PublishedSet.h"
#include "dsp/amps/StageLookup.h"
#include "dsp/amps/tables/ChimeComboA1atoK2a.h"
#include "dsp/amps/tables/ChimeComboG89toI89.h"
#include "dsp/amps/tables/ChimeComboIntoA1a.h"
#include "dsp/amps/tables/ChimeComboMixtoA5A.h"
#include "dsp/amps/tables/ChimeComboMixtoA5B.h"
#include "dsp/amps/tables/VorarOzePowerTube.h"
#include "dsp/amps/tables/VorarOzeSplitterN.h"
#include "dsp/amps/tables/VorarOzeSplitterP.h"
#include "dsp/amps/tables/VorarOzeStage1.h"
#include "dsp/amps/tables/VorarOzeStage2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>

using namespace OVN::DSP;
namespace WST = OVN::DSP::WaveShapingTables;

TEST(ExpTable, ConversionsAndLimits)
{
    EXPECT_NEAR(pitchToHz(69.0f), 440.0f, 0.05f);
    EXPECT_NEAR(pitchToHz(0.0f), 8.1758f, 0.001f);
    EXPECT_NEAR(pitchToHz(27.0f), 38.891f, 0.005f);
    EXPECT_FLOAT_EQ(dbToGain(0.0f), 1.0f);
    EXPECT_NEAR(dbToGain(-20.0f), 0.1f, 1e-5f);
    EXPECT_EQ(ExpTable::lookup(2400.0f), 1048576.0f);
    EXPECT_EQ(ExpTable::lookup(5000.0f), 1048576.0f);
    EXPECT_EQ(ExpTable::lookup(-0.5f), 0.0f);
    EXPECT_EQ(ExpTable::lookup(-3.0f), 0.0f);
    EXPECT_EQ(ExpTable::lookup(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(ExpTable::entry(1200).value, 1.0f);
    EXPECT_NEAR(hzToPitch(440.0f), 69.0f, 1e-3f);
    EXPECT_EQ(onePoleCoef(1e9f, 1e-3f), 1.0f);
}

TEST(AmpOversampler, ConstantInputAndOutputPassUnchanged)
{
    AmpOversampler o;
    float u[4];
    for (int frame = 0; frame < 8; ++frame) {
        o.upsample(1.0f, u);
        for (int k = 0; k < 4; ++k) {
            if (frame >= 3) {
                EXPECT_FLOAT_EQ(u[k], 1.0f);
            }
            o.store(k, 1.0f);
        }
        const float y = o.decimate();
        if (frame >= 4) {
            EXPECT_FLOAT_EQ(y, 1.0f);
        }
    }
}

TEST(StageLane, ClampsTheIndexAndExtendsTheCurve)
{
    WST::ChimeComboIntoA1a table;
    table.findOperatingPoint(true, 0.81f, 64.6f, 0.0112727275f, true);
    StageLane lane;
    lane.copyFrom(table);
    const auto* d = table.data();
    EXPECT_EQ(lane.lower, -static_cast<float>(table.centreIndex()));
    EXPECT_EQ(lane.upper, 255.0f - table.centreIndex());
    EXPECT_FLOAT_EQ(lane.lookup(lane.upper + 1.0f), d[255].value + d[255].slope);
    EXPECT_FLOAT_EQ(lane.lookup(lane.lower - 2.0f), d[0].value - 2.0f * d[0].slope);
    EXPECT_FLOAT_EQ(lane.lookup(lane.lower), d[0].value);
    // A NaN position reads entry 0 (never outside the table) and stays NaN.
    EXPECT_TRUE(std::isnan(lane.lookup(std::numeric_limits<float>::quiet_NaN())));
}

namespace {

struct TableCase {
    const char* name;
    std::function<WST::TableBase*()> make;
    double first, last;
    bool rising;
    // Operating point of the model that uses it.
    bool solve;
    float bias, gain, feedback;
};

const TableCase kTables[] = {
    {"ChimeComboIntoA1a", [] { return new WST::ChimeComboIntoA1a; }, 0.849, 0.260, false, true, 0.81f, 64.6f, 0.0112727275f},
    {"ChimeComboA1atoK2a", [] { return new WST::ChimeComboA1atoK2a; }, 0.713, 0.361, false, true, 0.54f, 34.28f, 0.0092f},
    {"ChimeComboMixtoA5B", [] { return new WST::ChimeComboMixtoA5B; }, 0.800, 0.602, false, true, 0.49f, 54.3f, 0.0f},
    {"ChimeComboMixtoA5A", [] { return new WST::ChimeComboMixtoA5A; }, 0.603, 0.801, true, true, 0.5f, 53.1f, 0.0f},
    {"ChimeComboG89toI89", [] { return new WST::ChimeComboG89toI89; }, 0.0, 0.8, true, false, 0.461f, 26.6f, 0.0f},
    {"VorarOzeStage1", [] { return new WST::VorarOzeStage1; }, -1, -1, false, true, 0.658f, 21.6271858f, 0.0164f},
    {"VorarOzeStage2", [] { return new WST::VorarOzeStage2; }, -1, -1, false, true, 1.011f, 71.6143417f, 0.015f},
    {"VorarOzeSplitterP", [] { return new WST::VorarOzeSplitterP; }, -1, -1, true, true, 0.658f, 1.9498446f, 0.0f},
    {"VorarOzeSplitterN", [] { return new WST::VorarOzeSplitterN; }, -1, -1, false, true, 0.456f, 3.08318806f, 0.0f},
    {"VorarOzePowerTube", [] { return new WST::VorarOzePowerTube; }, 0.0, 0.49930, true, false, 0.355354309f, 0.021937374f, 0.0f},
};

} // namespace

TEST(WaveShapingTables, CurvesShapesAndOperatingPoints)
{
    for (const TableCase& c : kTables) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<WST::TableBase> a(c.make()), b(c.make());
        EXPECT_EQ(a->entryCount(), 256u);
        EXPECT_EQ(a->curve(), b->curve()) << "one curve shared by every instance";
        const double* curve = a->curve();
        if (c.first >= 0) {
            EXPECT_NEAR(curve[0], c.first, 1e-9);
            EXPECT_NEAR(curve[255], c.last, 1e-9);
        }
        for (int i = 1; i < 256; ++i)
            ASSERT_TRUE(c.rising ? curve[i] >= curve[i - 1] : curve[i] <= curve[i - 1]) << i;
        if (!c.rising && c.solve && c.first >= 0) {
            EXPECT_TRUE(curve[0] < 1.0 && curve[255] > 0.1);
        }

        a->findOperatingPoint(c.solve, c.bias, c.gain, c.feedback, true);
        const double y = a->restOutput();
        const double f = c.gain * 256.0 * c.feedback;
        const double position = c.bias * 256.0 - f + f * y;
        EXPECT_EQ(a->centreIndex(), static_cast<int>(std::trunc(position + 0.5)));
        EXPECT_NEAR(a->fractionalOffset(), position - a->centreIndex(), 1e-4);
        EXPECT_FLOAT_EQ(a->inputScale(), static_cast<float>(c.gain * 256.0));
        if (c.solve) {
            // The rest output is the curve read where it places the stage: a fixed point.
            const int i = static_cast<int>(std::floor(position));
            const double t = position - i;
            EXPECT_NEAR(curve[i] + t * (curve[i + 1] - curve[i]), y, 1e-6);
            // So the lookup at the operating point gives 0.
            StageLane lane;
            lane.copyFrom(*a);
            EXPECT_NEAR(lane.lookup(lane.offset), 0.0f, 1e-5f);
        } else {
            EXPECT_EQ(y, 0.0);
            EXPECT_EQ(a->data()[10].value, static_cast<float>(curve[10]));
        }
        EXPECT_FLOAT_EQ(a->data()[255].slope, static_cast<float>(curve[255] - curve[254]));
    }
}

// The committed data are what the generator scripts make.
TEST(WaveShapingTables, GeneratedDataMatchTheirScripts)
{
    const std::string dir = testing::TempDir();
    const std::string tools = std::string(VT_SOURCE_DIR) + "/tools/amps/";
    const struct {
        const char* script;
        const char* output;
        double tolerance;
    } scripts[] = {
        {"make_wave_shaping_curves.py", "WaveShapingCurves.inc", 1e-12},
        {"make_vorar_oze_tone_fit.py", "VorarOzeToneFit.inc", 1e-6},
    };
    for (const auto& s : scripts) {
        SCOPED_TRACE(s.script);
        const std::string fresh = dir + "regenerated-" + s.output;
        const std::string run = std::string("OPENBLAS_NUM_THREADS=1 ") + VT_PYTHON + " " + tools + s.script + " " +
                                fresh + " > /dev/null";
        ASSERT_EQ(std::system(run.c_str()), 0);
        const std::string compare = std::string(VT_PYTHON) + " -c \"import re,sys\n"
                                    "num=lambda p: [float(x) for x in re.findall(r'-?\\d+(?:\\.\\d*)?(?:e[-+]?\\d+)?', "
                                    "''.join(l for l in open(p) if not l.startswith('//')))]\n"
                                    "a,b=num(sys.argv[1]),num(sys.argv[2])\n"
                                    "sys.exit(0 if len(a)==len(b)>0 and all(abs(x-y)<=" +
                                    std::to_string(s.tolerance) + "*max(1,abs(y)) for x,y in zip(a,b)) else 1)\" " +
                                    fresh + " " + tools + s.output;
        EXPECT_EQ(std::system(compare.c_str()), 0);
    }
}

TEST(AmpRamp, LengthIncrementsAndStates)
{
    AmpRamp<4> ramp;
    ramp.clear();
    ramp.prepare(352800.0f, 512); // 88200 Hz, block 128
    EXPECT_EQ(ramp.lengthBlocks(), 14);
    EXPECT_FLOAT_EQ(ramp.incrementFactor(), 1.0f / 7168.0f);

    ramp.target[0] = 1.0f;
    ramp.target[1] = 1e-9f; // below the snap threshold
    ramp.requestUpdate();
    EXPECT_EQ(ramp.state(), AmpRamp<4>::kTargetSet);
    EXPECT_FALSE(ramp.update());
    EXPECT_EQ(ramp.state(), AmpRamp<4>::kStarted);
    EXPECT_EQ(ramp.current[1], 1e-9f) << "a tiny change snaps";
    EXPECT_TRUE(ramp.isRunning());
    for (int block = 0; block < 14; ++block) {
        for (int i = 0; i < 512; ++i)
            ramp.advance();
        const bool done = ramp.update();
        EXPECT_EQ(done, block == 13);
        if (block == 0) {
            EXPECT_EQ(ramp.state(), AmpRamp<4>::kRamping);
        }
    }
    EXPECT_EQ(ramp.current[0], 1.0f) << "ends exactly on the target";
    EXPECT_EQ(ramp.state(), AmpRamp<4>::kFinished);
    ramp.update();
    EXPECT_EQ(ramp.state(), AmpRamp<4>::kIdle);

    ramp.prepare(4000.0f, 512); // shorter than two blocks: one block
    EXPECT_EQ(ramp.lengthBlocks(), 1);
}

TEST(PublishedSet, ReaderSeesOnlyWholeNewestSets)
{
    struct Set {
        int a, b;
    };
    PublishedSet<Set> s;
    EXPECT_EQ(s.take(), nullptr);
    s.publish({1, 1});
    s.publish({2, 2});
    const Set* got = s.take();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->a, 2);
    EXPECT_EQ(got->b, 2);
    EXPECT_EQ(s.take(), nullptr) << "nothing new";
    for (int i = 3; i < 10; ++i) {
        s.publish({i, i});
        const Set* next = s.take();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->a, i);
    }
}
