// The stage-table classes: every curve's end values, extremes and shape by kind, the shared
// constant storage, the operating point at zero output, and that the committed curve data are
// what their generator script makes.

#include "dsp/amps/tables/BassStackIntoV16.h"
#include "dsp/amps/tables/BassStackR35toV33.h"
#include "dsp/amps/tables/BassStackV16toV11.h"
#include "dsp/amps/tables/BigFuzz.h"
#include "dsp/amps/tables/CatClipper.h"
#include "dsp/amps/tables/ChimeComboA1atoK2a.h"
#include "dsp/amps/tables/ChimeComboG89toI89.h"
#include "dsp/amps/tables/ChimeComboIntoA1a.h"
#include "dsp/amps/tables/ChimeComboMixtoA5A.h"
#include "dsp/amps/tables/ChimeComboMixtoA5B.h"
#include "dsp/amps/tables/CleanComboA1atoA1b.h"
#include "dsp/amps/tables/CleanComboG7atoA7a.h"
#include "dsp/amps/tables/CleanComboG7atoA7b.h"
#include "dsp/amps/tables/Dero800DE2BoostStage.h"
#include "dsp/amps/tables/Dero800DE2PowerTube.h"
#include "dsp/amps/tables/Dero800DE2SplitterN.h"
#include "dsp/amps/tables/Dero800DE2SplitterP.h"
#include "dsp/amps/tables/Dero800DE2Stage1.h"
#include "dsp/amps/tables/Dero800DE2Stage2.h"
#include "dsp/amps/tables/HotRodLeadPowerTube.h"
#include "dsp/amps/tables/HotRodLeadSplitter1.h"
#include "dsp/amps/tables/HotRodLeadSplitter2.h"
#include "dsp/amps/tables/HotRodLeadStage1.h"
#include "dsp/amps/tables/HotRodLeadStage2.h"
#include "dsp/amps/tables/HotRodLeadStage3.h"
#include "dsp/amps/tables/HotRodLeadStage4.h"
#include "dsp/amps/tables/HotRodLeadStage5.h"
#include "dsp/amps/tables/HotRodLeadStage7.h"
#include "dsp/amps/tables/ModernHighGainA2btoA3a.h"
#include "dsp/amps/tables/ModernHighGainDropPowerTube.h"
#include "dsp/amps/tables/ModernHighGainDropSplitterN.h"
#include "dsp/amps/tables/ModernHighGainDropSplitterP.h"
#include "dsp/amps/tables/ModernHighGainDropStage1.h"
#include "dsp/amps/tables/ModernHighGainDropStage2.h"
#include "dsp/amps/tables/ModernHighGainDropStage3.h"
#include "dsp/amps/tables/ModernHighGainDropStage4.h"
#include "dsp/amps/tables/ModernHighGainG2btoA2b.h"
#include "dsp/amps/tables/ModernHighGainG5batoA5a.h"
#include "dsp/amps/tables/ModernHighGainG5batoA5b.h"
#include "dsp/amps/tables/ModernHighGainR_G2atoA2a.h"
#include "dsp/amps/tables/ModernHighGainR_G7toI67.h"
#include "dsp/amps/tables/ModernLeadStackPowerTube.h"
#include "dsp/amps/tables/ModernLeadStackSplitter1.h"
#include "dsp/amps/tables/ModernLeadStackSplitter2.h"
#include "dsp/amps/tables/ModernLeadStackStage1.h"
#include "dsp/amps/tables/ModernLeadStackStage2Lead.h"
#include "dsp/amps/tables/ModernLeadStackStage2Rhythm.h"
#include "dsp/amps/tables/ModernLeadStackStage3Lead.h"
#include "dsp/amps/tables/ModernLeadStackStage3Rhythm.h"
#include "dsp/amps/tables/ModernLeadStackStage4.h"
#include "dsp/amps/tables/ModernLeadStackStage5.h"
#include "dsp/amps/tables/ModernLeadStackStage6.h"
#include "dsp/amps/tables/ModernLeadStackStage8.h"
#include "dsp/amps/tables/ReduDariPowerTube.h"
#include "dsp/amps/tables/ReduDariSplitterN.h"
#include "dsp/amps/tables/ReduDariSplitterP.h"
#include "dsp/amps/tables/ReduDariStage1Bril.h"
#include "dsp/amps/tables/ReduDariStage1Norm.h"
#include "dsp/amps/tables/ReduDariStage2.h"
#include "dsp/amps/tables/ReduDariStage3.h"
#include "dsp/amps/tables/RizavevazazClean.h"
#include "dsp/amps/tables/RizavevazazCommon.h"
#include "dsp/amps/tables/RizavevazazDrive1.h"
#include "dsp/amps/tables/RizavevazazDrive2.h"
#include "dsp/amps/tables/RizavevazazDrive3.h"
#include "dsp/amps/tables/RizavevazazInput.h"
#include "dsp/amps/tables/RizavevazazSplitterN.h"
#include "dsp/amps/tables/RizavevazazSplitterP.h"
#include "dsp/amps/tables/RozorAdeDist.h"
#include "dsp/amps/tables/SpaceTapePreamp.h"
#include "dsp/amps/tables/TweedBassComboBright1toV11.h"
#include "dsp/amps/tables/TweedBassComboV11toV28.h"
#include "dsp/amps/tables/VarovaRovirSplitterN.h"
#include "dsp/amps/tables/VarovaRovirSplitterP.h"
#include "dsp/amps/tables/VarovaRovirStage1.h"
#include "dsp/amps/tables/VarovaRovirStage2.h"
#include "dsp/amps/tables/VarovaRovirStage3.h"
#include "dsp/amps/tables/VazediDozaraDistortion.h"
#include "dsp/amps/tables/VazediDozaraOverdrive.h"
#include "dsp/amps/tables/VazuRudTransistor.h"
#include "dsp/amps/tables/VintageStackA1BtoK2B.h"
#include "dsp/amps/tables/VintageStackG3AtoA3A.h"
#include "dsp/amps/tables/VintageStackG3AtoA3B.h"
#include "dsp/amps/tables/VintageStackG4toIA4.h"
#include "dsp/amps/tables/VintageStackInItoA1B.h"
#include "dsp/amps/tables/VintageStackModPowerTube.h"
#include "dsp/amps/tables/VintageStackModSplitterN.h"
#include "dsp/amps/tables/VintageStackModSplitterP.h"
#include "dsp/amps/tables/VintageStackModStage1.h"
#include "dsp/amps/tables/VintageStackModStage2.h"
#include "dsp/amps/tables/VintageStackModStage3.h"
#include "dsp/amps/tables/VorarOzePowerTube.h"
#include "dsp/amps/tables/VorarOzeSplitterN.h"
#include "dsp/amps/tables/VorarOzeSplitterP.h"
#include "dsp/amps/tables/VorarOzeStage1.h"
#include "dsp/amps/tables/VorarOzeStage2.h"
#include "dsp/amps/tables/ZaDivoClipper.h"
#include "dsp/amps/tables/ZuduzaraClipper.h"
#include "dsp/amps/StageLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace OVN::DSP;
namespace WST = OVN::DSP::WaveShapingTables;

namespace {

enum Kind {
    kTriode,           // falls from cut-off towards full conduction
    kDip,              // falls to a bottom inside the table, then recovers slightly
    kSplitterFalling,  // phase-inverter half, falling
    kSplitterRising,   // phase-inverter half, rising
    kPower,            // rises from (just above) 0
    kClipper,          // rises from negative to positive through the middle
    kOddClipper,       // as kClipper, exactly odd-symmetric
    kTransistor,       // rises between two negative collector voltages
    kInverting,        // falls from positive to negative
};

constexpr double kUnstated = std::numeric_limits<double>::quiet_NaN();

template <class T>
std::unique_ptr<WST::TableBase> make()
{
    return std::make_unique<T>();
}

struct Row {
    const char* name;
    std::unique_ptr<WST::TableBase> (*make)();
    Kind kind;
    double first, last; // the measured end values where they are known
};

const Row kRows[] = {
    {"ChimeComboIntoA1a", make<WST::ChimeComboIntoA1a>, kTriode, 0.849, 0.26},
    {"ChimeComboA1atoK2a", make<WST::ChimeComboA1atoK2a>, kTriode, 0.713, 0.361},
    {"ChimeComboMixtoA5B", make<WST::ChimeComboMixtoA5B>, kSplitterFalling, 0.8, 0.602},
    {"ChimeComboMixtoA5A", make<WST::ChimeComboMixtoA5A>, kSplitterRising, 0.603, 0.801},
    {"ChimeComboG89toI89", make<WST::ChimeComboG89toI89>, kPower, 0.0, 0.8},
    {"VorarOzeStage1", make<WST::VorarOzeStage1>, kTriode, kUnstated, kUnstated},
    {"VorarOzeStage2", make<WST::VorarOzeStage2>, kTriode, kUnstated, kUnstated},
    {"VorarOzeSplitterP", make<WST::VorarOzeSplitterP>, kSplitterRising, kUnstated, kUnstated},
    {"VorarOzeSplitterN", make<WST::VorarOzeSplitterN>, kSplitterFalling, kUnstated, kUnstated},
    {"VorarOzePowerTube", make<WST::VorarOzePowerTube>, kPower, 0.0, 0.4993},
    {"TweedBassComboBright1toV11", make<WST::TweedBassComboBright1toV11>, kTriode, 0.887, 0.208},
    {"TweedBassComboV11toV28", make<WST::TweedBassComboV11toV28>, kTriode, 0.812, 0.341},
    {"CleanComboA1atoA1b", make<WST::CleanComboA1atoA1b>, kTriode, kUnstated, kUnstated},
    {"CleanComboG7atoA7a", make<WST::CleanComboG7atoA7a>, kSplitterFalling, kUnstated, kUnstated},
    {"CleanComboG7atoA7b", make<WST::CleanComboG7atoA7b>, kSplitterRising, kUnstated, kUnstated},
    {"VintageStackInItoA1B", make<WST::VintageStackInItoA1B>, kTriode, 0.906, 0.381},
    {"VintageStackA1BtoK2B", make<WST::VintageStackA1BtoK2B>, kTriode, 0.92666, 0.29637},
    {"VintageStackG3AtoA3A", make<WST::VintageStackG3AtoA3A>, kSplitterFalling, 0.898, 0.541},
    {"VintageStackG3AtoA3B", make<WST::VintageStackG3AtoA3B>, kSplitterRising, 0.528, 0.843},
    {"VintageStackG4toIA4", make<WST::VintageStackG4toIA4>, kPower, 0.0, 0.686},
    {"VintageStackModStage1", make<WST::VintageStackModStage1>, kTriode, kUnstated, kUnstated},
    {"VintageStackModStage2", make<WST::VintageStackModStage2>, kTriode, kUnstated, kUnstated},
    {"VintageStackModStage3", make<WST::VintageStackModStage3>, kTriode, kUnstated, kUnstated},
    {"VintageStackModSplitterN", make<WST::VintageStackModSplitterN>, kSplitterFalling, kUnstated, kUnstated},
    {"VintageStackModSplitterP", make<WST::VintageStackModSplitterP>, kSplitterRising, kUnstated, kUnstated},
    {"VintageStackModPowerTube", make<WST::VintageStackModPowerTube>, kPower, 0.00090602, 0.35471},
    {"Dero800DE2BoostStage", make<WST::Dero800DE2BoostStage>, kTriode, kUnstated, kUnstated},
    {"Dero800DE2Stage1", make<WST::Dero800DE2Stage1>, kTriode, kUnstated, kUnstated},
    {"Dero800DE2Stage2", make<WST::Dero800DE2Stage2>, kTriode, kUnstated, kUnstated},
    {"Dero800DE2SplitterN", make<WST::Dero800DE2SplitterN>, kSplitterFalling, kUnstated, kUnstated},
    {"Dero800DE2SplitterP", make<WST::Dero800DE2SplitterP>, kSplitterRising, kUnstated, kUnstated},
    {"Dero800DE2PowerTube", make<WST::Dero800DE2PowerTube>, kPower, kUnstated, kUnstated},
    {"ReduDariStage1Bril", make<WST::ReduDariStage1Bril>, kTriode, kUnstated, kUnstated},
    {"ReduDariStage1Norm", make<WST::ReduDariStage1Norm>, kTriode, kUnstated, kUnstated},
    {"ReduDariStage2", make<WST::ReduDariStage2>, kTriode, kUnstated, kUnstated},
    {"ReduDariStage3", make<WST::ReduDariStage3>, kDip, kUnstated, 0.1515},
    {"ReduDariSplitterN", make<WST::ReduDariSplitterN>, kSplitterFalling, kUnstated, kUnstated},
    {"ReduDariSplitterP", make<WST::ReduDariSplitterP>, kSplitterRising, kUnstated, kUnstated},
    {"ReduDariPowerTube", make<WST::ReduDariPowerTube>, kPower, 0.0, 1.0},
    {"VarovaRovirStage1", make<WST::VarovaRovirStage1>, kTriode, kUnstated, kUnstated},
    {"VarovaRovirStage2", make<WST::VarovaRovirStage2>, kTriode, kUnstated, kUnstated},
    {"VarovaRovirStage3", make<WST::VarovaRovirStage3>, kTriode, kUnstated, kUnstated},
    {"VarovaRovirSplitterP", make<WST::VarovaRovirSplitterP>, kSplitterRising, kUnstated, kUnstated},
    {"VarovaRovirSplitterN", make<WST::VarovaRovirSplitterN>, kSplitterFalling, kUnstated, kUnstated},
    {"ModernLeadStackStage1", make<WST::ModernLeadStackStage1>, kTriode, kUnstated, kUnstated},
    {"ModernLeadStackStage2Lead", make<WST::ModernLeadStackStage2Lead>, kTriode, kUnstated, kUnstated},
    {"ModernLeadStackStage2Rhythm", make<WST::ModernLeadStackStage2Rhythm>, kTriode, kUnstated, kUnstated},
    {"ModernLeadStackStage3Lead", make<WST::ModernLeadStackStage3Lead>, kTriode, kUnstated, kUnstated},
    {"ModernLeadStackStage3Rhythm", make<WST::ModernLeadStackStage3Rhythm>, kTriode, kUnstated, kUnstated},
    {"ModernLeadStackStage4", make<WST::ModernLeadStackStage4>, kTriode, kUnstated, kUnstated},
    {"ModernLeadStackStage5", make<WST::ModernLeadStackStage5>, kTriode, kUnstated, kUnstated},
    {"ModernLeadStackStage6", make<WST::ModernLeadStackStage6>, kTriode, kUnstated, kUnstated},
    {"ModernLeadStackStage8", make<WST::ModernLeadStackStage8>, kTriode, kUnstated, kUnstated},
    {"ModernLeadStackSplitter1", make<WST::ModernLeadStackSplitter1>, kSplitterFalling, kUnstated, kUnstated},
    {"ModernLeadStackSplitter2", make<WST::ModernLeadStackSplitter2>, kSplitterRising, 0.449, 0.868},
    {"ModernLeadStackPowerTube", make<WST::ModernLeadStackPowerTube>, kPower, 0.0, 0.93803},
    {"ModernHighGainA2btoA3a", make<WST::ModernHighGainA2btoA3a>, kTriode, 0.71751, 0.28288},
    {"ModernHighGainR_G2atoA2a", make<WST::ModernHighGainR_G2atoA2a>, kTriode, kUnstated, kUnstated},
    {"ModernHighGainG2btoA2b", make<WST::ModernHighGainG2btoA2b>, kTriode, kUnstated, kUnstated},
    {"ModernHighGainG5batoA5a", make<WST::ModernHighGainG5batoA5a>, kSplitterFalling, kUnstated, kUnstated},
    {"ModernHighGainG5batoA5b", make<WST::ModernHighGainG5batoA5b>, kSplitterRising, kUnstated, kUnstated},
    {"ModernHighGainR_G7toI67", make<WST::ModernHighGainR_G7toI67>, kPower, kUnstated, kUnstated},
    {"ModernHighGainDropStage1", make<WST::ModernHighGainDropStage1>, kTriode, kUnstated, kUnstated},
    {"ModernHighGainDropStage2", make<WST::ModernHighGainDropStage2>, kTriode, kUnstated, kUnstated},
    {"ModernHighGainDropStage3", make<WST::ModernHighGainDropStage3>, kTriode, kUnstated, kUnstated},
    {"ModernHighGainDropStage4", make<WST::ModernHighGainDropStage4>, kTriode, kUnstated, kUnstated},
    {"ModernHighGainDropSplitterN", make<WST::ModernHighGainDropSplitterN>, kSplitterFalling, 0.89906, 0.48091},
    {"ModernHighGainDropSplitterP", make<WST::ModernHighGainDropSplitterP>, kSplitterRising, 0.50806, 0.87422},
    {"ModernHighGainDropPowerTube", make<WST::ModernHighGainDropPowerTube>, kPower, kUnstated, kUnstated},
    {"HotRodLeadStage1", make<WST::HotRodLeadStage1>, kTriode, kUnstated, kUnstated},
    {"HotRodLeadStage2", make<WST::HotRodLeadStage2>, kTriode, kUnstated, kUnstated},
    {"HotRodLeadStage3", make<WST::HotRodLeadStage3>, kTriode, kUnstated, kUnstated},
    {"HotRodLeadStage4", make<WST::HotRodLeadStage4>, kTriode, kUnstated, kUnstated},
    {"HotRodLeadStage5", make<WST::HotRodLeadStage5>, kTriode, kUnstated, kUnstated},
    {"HotRodLeadStage7", make<WST::HotRodLeadStage7>, kTriode, kUnstated, kUnstated},
    {"HotRodLeadSplitter1", make<WST::HotRodLeadSplitter1>, kSplitterFalling, kUnstated, kUnstated},
    {"HotRodLeadSplitter2", make<WST::HotRodLeadSplitter2>, kSplitterRising, kUnstated, kUnstated},
    {"HotRodLeadPowerTube", make<WST::HotRodLeadPowerTube>, kPower, kUnstated, kUnstated},
    {"BassStackIntoV16", make<WST::BassStackIntoV16>, kTriode, kUnstated, kUnstated},
    {"BassStackR35toV33", make<WST::BassStackR35toV33>, kTriode, kUnstated, kUnstated},
    {"BassStackV16toV11", make<WST::BassStackV16toV11>, kTriode, 0.63407, 0.17966},
    {"RizavevazazInput", make<WST::RizavevazazInput>, kTriode, kUnstated, kUnstated},
    {"RizavevazazDrive1", make<WST::RizavevazazDrive1>, kTriode, kUnstated, kUnstated},
    {"RizavevazazDrive2", make<WST::RizavevazazDrive2>, kTriode, kUnstated, kUnstated},
    {"RizavevazazDrive3", make<WST::RizavevazazDrive3>, kTriode, kUnstated, kUnstated},
    {"RizavevazazClean", make<WST::RizavevazazClean>, kTriode, kUnstated, kUnstated},
    {"RizavevazazCommon", make<WST::RizavevazazCommon>, kTriode, kUnstated, kUnstated},
    {"RizavevazazSplitterN", make<WST::RizavevazazSplitterN>, kSplitterFalling, kUnstated, kUnstated},
    {"RizavevazazSplitterP", make<WST::RizavevazazSplitterP>, kSplitterRising, kUnstated, kUnstated},
    {"BigFuzz", make<WST::BigFuzz>, kOddClipper, -0.23516, 0.23516},
    {"VazuRudTransistor", make<WST::VazuRudTransistor>, kTransistor, -8.685943144, -0.519462254},
    {"VazediDozaraDistortion", make<WST::VazediDozaraDistortion>, kClipper, -1.0, 1.0},
    {"VazediDozaraOverdrive", make<WST::VazediDozaraOverdrive>, kClipper, -1.0, 1.0},
    {"CatClipper", make<WST::CatClipper>, kClipper, -0.60072, 0.62055},
    {"ZaDivoClipper", make<WST::ZaDivoClipper>, kClipper, -0.78421, 0.78375},
    {"ZuduzaraClipper", make<WST::ZuduzaraClipper>, kClipper, -0.6662, 0.64935},
    {"RozorAdeDist", make<WST::RozorAdeDist>, kInverting, 1.0, -1.0},
    {"SpaceTapePreamp", make<WST::SpaceTapePreamp>, kClipper, -0.99727, 0.98974},};

bool falls(Kind k) { return k == kTriode || k == kSplitterFalling || k == kInverting; }

} // namespace

TEST(WaveShapingTables, EveryClassHasItsEndValuesAndShape)
{
    ASSERT_EQ(std::size(kRows), 98u);
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<WST::TableBase> table = row.make();
        ASSERT_EQ(table->entryCount(), 256u);
        const double* c = table->curve();
        if (!std::isnan(row.first)) {
            EXPECT_NEAR(c[0], row.first, 1e-9);
        }
        if (!std::isnan(row.last)) {
            EXPECT_NEAR(c[255], row.last, 1e-9);
        }
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(std::isfinite(c[i])) << i;

        if (row.kind == kDip) {
            const int bottom = static_cast<int>(std::min_element(c, c + 256) - c);
            EXPECT_GT(bottom, 0);
            EXPECT_LT(bottom, 255);
            for (int i = 1; i <= bottom; ++i)
                ASSERT_LE(c[i], c[i - 1]) << i;
            for (int i = bottom + 1; i < 256; ++i)
                ASSERT_GE(c[i], c[i - 1]) << i;
            continue;
        }
        for (int i = 1; i < 256; ++i)
            ASSERT_TRUE(falls(row.kind) ? c[i] <= c[i - 1] : c[i] >= c[i - 1]) << i;

        // The ranges of each kind, for the curves whose ends are chosen rather than measured too.
        switch (row.kind) {
        case kTriode:
            EXPECT_TRUE(c[0] >= 0.6 && c[0] < 1.0) << c[0];
            EXPECT_TRUE(c[255] >= 0.15 && c[255] <= 0.72) << c[255];
            EXPECT_GT(c[0] - c[255], 0.1);
            break;
        case kSplitterFalling:
        case kSplitterRising:
            EXPECT_TRUE(c[0] > 0.0 && c[0] < 1.0 && c[255] > 0.0 && c[255] < 1.0);
            EXPECT_GT(std::abs(c[0] - c[255]), 0.1);
            break;
        case kPower:
            EXPECT_TRUE(c[0] >= 0.0 && c[0] < 1e-3) << c[0];
            EXPECT_TRUE(c[255] > 0.3 && c[255] <= 1.0) << c[255];
            // Cut off over the first part of the table, saturating at its top.
            EXPECT_LT(c[20] - c[0], 1e-3);
            EXPECT_LT(c[255] - c[254], c[200] - c[199]);
            break;
        case kClipper:
        case kOddClipper:
            EXPECT_LT(c[0], 0.0);
            EXPECT_GT(c[255], c[0]);
            break;
        case kTransistor:
            EXPECT_LT(c[255], 0.0);
            break;
        case kInverting:
        case kDip:
            break;
        }
    }
}

TEST(WaveShapingTables, StatedExtremesAndSymmetries)
{
    // The British power model's third stage bottoms out inside the table and recovers a little.
    WST::ReduDariStage3 dip;
    const double* d = dip.curve();
    EXPECT_NEAR(*std::min_element(d, d + 256), 0.15014, 1e-9);
    EXPECT_NEAR(d[255], 0.15150, 1e-9);
    EXPECT_TRUE(d[0] >= 0.7 && d[0] < 0.99) << d[0];

    // The fuzz curve is exactly odd-symmetric; the clippers cross zero in the middle.
    WST::BigFuzz fuzz;
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(fuzz.curve()[255 - i], -fuzz.curve()[i]) << i;
    for (const Row& row : kRows) {
        if (row.kind == kClipper || row.kind == kOddClipper || row.kind == kInverting) {
            SCOPED_TRACE(row.name);
            const double* c = row.make()->curve();
            // Zero lies near the middle of the drive (the tape preamp's pair has an offset).
            const auto zero = row.kind == kInverting ? std::find_if(c, c + 256, [](double v) { return v <= 0.0; })
                                                     : std::find_if(c, c + 256, [](double v) { return v >= 0.0; });
            EXPECT_GE(zero - c, 102);
            EXPECT_LE(zero - c, 153);
        }
    }
    // The germanium transistor stage sits flat at both ends.
    WST::VazuRudTransistor transistor;
    const double* t = transistor.curve();
    EXPECT_LT(t[10] - t[0], 0.05);
    EXPECT_LT(t[255] - t[245], 0.05);

    // The modern lead stack's third stage is one circuit reached from either channel.
    WST::ModernLeadStackStage3Lead lead;
    WST::ModernLeadStackStage3Rhythm rhythm;
    EXPECT_NE(lead.curve(), rhythm.curve());
    EXPECT_TRUE(std::equal(lead.curve(), lead.curve() + 256, rhythm.curve()));
}

TEST(WaveShapingTables, InverterHalvesPairUp)
{
    // Each phase inverter's two halves: one falls while the other rises by a like amount.
    const std::pair<const char*, const char*> pairs[] = {
        {"ChimeComboMixtoA5B", "ChimeComboMixtoA5A"},
        {"VorarOzeSplitterN", "VorarOzeSplitterP"},
        {"CleanComboG7atoA7a", "CleanComboG7atoA7b"},
        {"VintageStackG3AtoA3A", "VintageStackG3AtoA3B"},
        {"VintageStackModSplitterN", "VintageStackModSplitterP"},
        {"Dero800DE2SplitterN", "Dero800DE2SplitterP"},
        {"ReduDariSplitterN", "ReduDariSplitterP"},
        {"VarovaRovirSplitterN", "VarovaRovirSplitterP"},
        {"ModernLeadStackSplitter1", "ModernLeadStackSplitter2"},
        {"ModernHighGainG5batoA5a", "ModernHighGainG5batoA5b"},
        {"ModernHighGainDropSplitterN", "ModernHighGainDropSplitterP"},
        {"HotRodLeadSplitter1", "HotRodLeadSplitter2"},
        {"RizavevazazSplitterN", "RizavevazazSplitterP"},
    };
    const auto find = [](const char* name) {
        return std::find_if(std::begin(kRows), std::end(kRows),
                            [&](const Row& r) { return std::string(r.name) == name; });
    };
    for (const auto& [falling, rising] : pairs) {
        SCOPED_TRACE(falling);
        const auto f = find(falling), r = find(rising);
        ASSERT_TRUE(f != std::end(kRows) && r != std::end(kRows));
        const double* a = f->make()->curve();
        const double* b = r->make()->curve();
        EXPECT_LT(a[255], a[0]);
        EXPECT_GT(b[255], b[0]);
        const double ratio = (a[0] - a[255]) / (b[255] - b[0]);
        EXPECT_TRUE(ratio > 0.5 && ratio < 2.0) << "the halves swing alike: " << ratio;
    }
}

TEST(WaveShapingTables, ModernLeadStackStagesFallWithinTheirRange)
{
    for (const Row& row : kRows) {
        const std::string name = row.name;
        if (name.rfind("ModernLeadStack", 0) != 0 || name.find("Stage") == std::string::npos) {
            if (name != "ModernLeadStackSplitter1")
                continue;
        }
        SCOPED_TRACE(name);
        const double* c = row.make()->curve();
        EXPECT_TRUE(c[0] >= 0.83 && c[0] <= 0.93) << c[0];
        EXPECT_TRUE(c[255] >= 0.25 && c[255] <= 0.72) << c[255];
    }
}

TEST(WaveShapingTables, CurvesAreDistinctConstantsOneAfterTheOther)
{
    std::vector<const double*> curves;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const auto a = row.make(), b = row.make();
        EXPECT_EQ(a->curve(), b->curve()) << "one curve shared by every instance";
        curves.push_back(a->curve());
    }
    std::sort(curves.begin(), curves.end());
    for (size_t i = 1; i < curves.size(); ++i)
        EXPECT_EQ(curves[i] - curves[i - 1], 256) << "each class has a curve of its own, laid end to end";
}

TEST(WaveShapingTables, OperatingPointGivesZeroOutput)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const auto table = row.make();
        table->findOperatingPoint(true, 0.5f, 10.0f, 0.0f, false);
        const double* c = table->curve();
        const double y = table->restOutput();
        // Without feedback the rest output is the curve read at the bias position (entry 128).
        EXPECT_NEAR(y, c[128], 1e-6 * std::max(1.0, std::abs(c[128])));
        EXPECT_EQ(table->centreIndex(), 128);
        StageLane lane;
        lane.copyFrom(*table);
        EXPECT_NEAR(lane.lookup(lane.offset), 0.0f, 1e-5f * std::max(1.0f, std::abs(static_cast<float>(y))));
        // Every entry is stored relative to the rest output.
        for (int i : {0, 255}) {
            EXPECT_NEAR(table->data()[i].value, c[i] - y, 1e-5 * std::max(1.0, std::abs(c[i])));
        }
    }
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

// The operating points the tube models solve, with their feedback (fixed point of the curve).
TEST(WaveShapingTables, ModelOperatingPoints)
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
    const std::string dir = testing::TempDir() + "wave-shaping-regenerated";
    const std::string tools = std::string(VT_SOURCE_DIR) + "/tools/amps/";
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    const std::string run = std::string("OPENBLAS_NUM_THREADS=1 ") + VT_PYTHON + " " + tools +
                            "make_wave_shaping_curves.py " + dir + " > /dev/null";
    ASSERT_EQ(std::system(run.c_str()), 0);
    const std::string fit = std::string("OPENBLAS_NUM_THREADS=1 ") + VT_PYTHON + " " + tools +
                            "make_vorar_oze_tone_fit.py " + dir + "/VorarOzeToneFit.inc > /dev/null";
    ASSERT_EQ(std::system(fit.c_str()), 0);

    // The names and their order byte for byte.
    EXPECT_EQ(std::system(("cmp -s " + dir + "/WaveShapingCurveNames.inc " + tools + "WaveShapingCurveNames.inc").c_str()),
              0);
    // The numbers: the curves come from scalar libm functions, equal up to the last bits another
    // machine's math library may round differently; the tone fit is a least-squares fit.
    const struct {
        const char* file;
        const char* tolerance;
    } files[] = {{"WaveShapingCurves.inc", "1e-12"}, {"VorarOzeToneFit.inc", "1e-6"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const std::string compare = std::string(VT_PYTHON) + " -c \"import re,sys\n"
                                    "num=lambda p: [float(x) for x in re.findall(r'-?\\d+(?:\\.\\d*)?(?:e[-+]?\\d+)?', "
                                    "''.join(l for l in open(p) if not l.startswith('//')))]\n"
                                    "a,b=num(sys.argv[1]),num(sys.argv[2])\n"
                                    "sys.exit(0 if len(a)==len(b)>0 and all(abs(x-y)<=" +
                                    f.tolerance + "*max(1,abs(y)) for x,y in zip(a,b)) else 1)\" " + dir + "/" +
                                    f.file + " " + tools + f.file;
        EXPECT_EQ(std::system(compare.c_str()), 0);
    }
}
