// The matched cabinet pro in a rack: inserted behind an amplifier by the container, its
// convolution answering an impulse with the blended response, and a guitar DI signal rendered
// through amplifier and cabinet into a WAV file read back by soundfile.

#include "components/amps/AmpComponents.h"
#include "components/amps/ChimeCombo.h"
#include "components/cabinets/MatchedCabinetPro.h"
#include "components/cabinets/MatchedCabinetProAU.h"
#include "components/cabinets/MatchedCabinetProType.h"
#include "engine/audio/ProcessList.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/comp/SignalRecord.h"
#include "engine/container/ComponentContainer.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/database/Database.h"
#include "engine/database/Rack.h"
#include "engine/database/SoundDatabase.h"
#include "engine/registry/ComponentTypes.h"
#include "engine/registry/ExtraComponentsSwitch.h"
#include "platform/FloatMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace OVN::VLTR::COMP;
using OVN::VLTR::DB::ComponentsDatabase;

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = SignalRecord::kBlockFrames;

// A root database whose components database knows the amplifier and the matched cabinet pro.
class Root : public OVN::VLTR::DB::Database {
public:
    Root()
    {
        registerAmpComponents();
        registerMatchedCabinetPro();
        m_componentsDatabase = std::make_unique<ComponentsDatabase>();
        OVN::VLTR::APP::setExtraComponentsSwitchOverride(false);
        OVN::VLTR::DB::registerComponentTypeTable(*m_componentsDatabase);
        OVN::VLTR::APP::setExtraComponentsSwitchOverride(std::nullopt);
        initialize();
    }
    ~Root() override { shutdownIfInitialized(); }
};

// A rack list: the container unit whose insertions bring companions.
class RackList : public ComponentContainer {
public:
    RackList() : ComponentContainer(0) {}
    int32_t typeId() const override { return 90000; }
    ComponentAudioBase* createAudio() override { return nullptr; }
};

// Builds and loads the cabinet's pending response as the rack's background worker would.
void settle(Component* cabinet)
{
    auto& dsp = static_cast<MatchedCabinetProAU*>(cabinet->audio())->dsp();
    for (int pass = 0; pass < 16 && dsp.updateImpulseResponse(); ++pass) {
    }
    ASSERT_FALSE(dsp.isUpdatePending());
}

// Runs the units as a process list, the mono input on both sides; interleaved stereo out.
std::vector<float> render(const std::vector<Component*>& units, const std::vector<float>& input)
{
    std::array<std::vector<float>, 2> buffers{std::vector<float>(kBlock), std::vector<float>(kBlock)};
    SignalRecord main;
    main.buffers = {buffers[0].data(), buffers[1].data()};
    OVN::VLTR::AUDIO::ProcessList list;
    list.build(units, nullptr, main);
    std::vector<float> out(input.size() / kBlock * kBlock * 2, 0.0f);
    OVN::GP::setProcessingFloatMode();
    for (size_t pos = 0; pos + kBlock <= input.size(); pos += kBlock) {
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(pos), kBlock, main.buffers[0]);
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(pos), kBlock, main.buffers[1]);
        list.runAudio(kBlock);
        list.runControl();
        for (int i = 0; i < kBlock; ++i) {
            out[2 * (pos + i)] = main.buffers[0][i];
            out[2 * (pos + i) + 1] = main.buffers[1][i];
        }
    }
    list.clearAudioStartedMarks();
    list.clear();
    return out;
}

// Plucked strings, each note a sum of decaying harmonics, peaking at `peak`.
std::vector<float> guitarDI(float seconds, float peak)
{
    const auto frames = static_cast<size_t>(seconds * kRate);
    std::vector<float> out(frames, 0.0f);
    const double notes[] = {82.41, 110.0, 146.83, 196.0, 246.94, 329.63};
    const size_t noteFrames = static_cast<size_t>(0.5 * kRate);
    for (size_t start = 0, n = 0; start < frames; start += noteFrames, ++n)
        for (int h = 1; h * notes[n % 6] < 9000.0; ++h)
            for (size_t i = 0; i < noteFrames && start + i < frames; ++i) {
                const double t = double(i) / kRate;
                out[start + i] += float(std::min(1.0, t / 0.002) / (h * 1.5) * std::exp(-t * (1.0 + 0.35 * h) / 1.6)
                                        * std::sin(2.0 * M_PI * h * notes[n % 6] * t + 0.7 * h));
            }
    const float top = *std::max_element(out.begin(), out.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    for (float& x : out)
        x *= peak / std::fabs(top);
    return out;
}

bool writeFloatWav(const std::string& path, const std::vector<float>& interleaved)
{
    std::ofstream file(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<uint32_t>(interleaved.size() * sizeof(float));
    file.write("RIFF", 4);
    u32(36 + bytes);
    file.write("WAVEfmt ", 8);
    u32(16);
    u16(3);
    u16(2);
    u32(48000);
    u32(48000 * 8);
    u16(8);
    u16(32);
    file.write("data", 4);
    u32(bytes);
    file.write(reinterpret_cast<const char*>(interleaved.data()), bytes);
    return static_cast<bool>(file);
}

std::string runCommand(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    return out;
}

class MatchedCabinetRack : public testing::Test {
protected:
    void SetUp() override
    {
        MatchedCabinetProAU::setContentFolder(VT_CABINET_CONTENT_DIR);
        root.adopt(&rack);
        rack.attachToRack(&root.soundDatabase()->rack());
    }
    void TearDown() override { rack.clearChildren(); }

    // An amplifier inserted into the rack list, and what came with it, prepared at 48 kHz.
    std::vector<Component*> insertAmplifier()
    {
        Component* amp = rack.createComponent(ChimeCombo::kTypeId);
        rack.insertChildWithUndo(amp, nullptr, false, true);
        std::vector<Component*> units;
        for (Component* unit = rack.first(); unit != nullptr; unit = unit->next()) {
            if (unit->hasAudio())
                unit->audio()->prepare(kRate, kBlock);
            units.push_back(unit);
        }
        return units;
    }

    Root root;
    RackList rack;
};

} // namespace

TEST_F(MatchedCabinetRack, AnInsertedAmplifierGetsItsMatchedCabinetProBehindIt)
{
    const std::vector<Component*> units = insertAmplifier();
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0]->typeId(), ChimeCombo::kTypeId);
    ASSERT_NE(dynamic_cast<MatchedCabinetPro*>(units[1]), nullptr);
    auto& au = *static_cast<MatchedCabinetProAU*>(units[1]->audio());
    EXPECT_EQ(au.getParamCabinet(), ChimeCombo::kCabinetIndex) << "the chime combo's own cabinet";
    EXPECT_FALSE(units[1]->isSwitchedOff());
    EXPECT_EQ(au.loadCount(), 1);
    EXPECT_TRUE(au.dsp().responses().isConverted()) << "converted when the rack prepared it";

    // A cabinet already behind the amplifier: nothing more is inserted.
    Component* second = rack.createComponent(ChimeCombo::kTypeId);
    rack.insertChildWithUndo(second, rack.first(), false, true);
    int count = 0;
    for (Component* unit = rack.first(); unit != nullptr; unit = unit->next())
        ++count;
    EXPECT_EQ(count, 3);
}

TEST_F(MatchedCabinetRack, AnImpulseComesOutAsTheBlendedResponse)
{
    const std::vector<Component*> units = insertAmplifier();
    Component* cabinet = units[1];
    auto& au = *static_cast<MatchedCabinetProAU*>(cabinet->audio());
    cabinet->switchOff(false);
    settle(cabinet);
    cabinet->switchOn(false);

    const auto& responses = au.dsp().responses();
    const int32_t length = responses.convertedLength();
    ASSERT_GT(length, 0);
    // The impulse follows the new response's warm-up and cross-fade (170 ms).
    const size_t lead = 100 * kBlock;
    std::vector<float> input(lead + static_cast<size_t>(length + 4 * kBlock), 0.0f);
    input[lead] = 1.0f;
    std::vector<float> out = render({cabinet}, input);
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(2 * lead));

    // Default blend x = 0.2, volume 0 dB, air off, stereo on.
    const float cw = responses.cabinetWeight(0.2f), rw = responses.roomWeight(0.2f);
    const float gain = std::pow(10.0f, (30.0f * 0.7f - 21.0f) / 20.0f);
    double error = 0.0, energy = 0.0;
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t j = 0; j < length; ++j) {
            const float cab = j < int32_t(responses.convertedCabinet().frameCount()) ? responses.convertedCabinet().channel(c)[j] : 0.0f;
            const float room = j < int32_t(responses.convertedRoom().frameCount()) ? responses.convertedRoom().channel(c)[j] : 0.0f;
            const double expected = gain * (cab * cw + room * rw);
            error += std::pow(out[2 * size_t(j) + size_t(c)] - expected, 2.0);
            energy += expected * expected;
        }
    ASSERT_GT(energy, 0.0);
    EXPECT_LT(10.0 * std::log10(error / energy), -60.0) << "the output is the response, both sides";
}

// The rack's own background worker builds the new blend too, while the test builds it here:
// whichever loads it first hands it over, once, and the cross-fade runs undisturbed.
TEST_F(MatchedCabinetRack, ANewBlendCrossFadesOver150Milliseconds)
{
    const std::vector<Component*> units = insertAmplifier();
    Component* cabinet = units[1];
    auto& dsp = static_cast<MatchedCabinetProAU*>(cabinet->audio())->dsp();
    settle(cabinet);
    std::array<std::vector<float>, 2> buffers{std::vector<float>(kBlock, 0.1f), std::vector<float>(kBlock, 0.1f)};
    SignalRecord main;
    main.buffers = {buffers[0].data(), buffers[1].data()};
    OVN::VLTR::AUDIO::ProcessList list;
    list.build({cabinet}, nullptr, main);
    // A constant input: the output settles at the response's sum, per blend.
    std::vector<float> left;
    auto runUntilIdle = [&] {
        int crossFading = 0;
        for (int block = 0; block < 400; ++block) {
            std::fill(buffers[0].begin(), buffers[0].end(), 0.1f);
            std::fill(buffers[1].begin(), buffers[1].end(), 0.1f);
            list.runAudio(kBlock);
            list.runControl();
            crossFading += dsp.isCrossFadeRunning() ? 1 : 0;
            left.insert(left.end(), buffers[0].begin(), buffers[0].end());
        }
        return crossFading;
    };
    runUntilIdle();
    const float oldLevel = left.back();
    left.clear();
    const uint32_t before = dsp.handOverCount();
    cabinet->audio()->findParameter("c")->setValue(0.9f);
    settle(cabinet);
    const int crossFading = runUntilIdle();
    const float newLevel = left.back();
    EXPECT_EQ(dsp.handOverCount(), before + 1) << "one hand-over for the new blend";
    // 150 ms of 128-frame blocks at 48 kHz (56), not the engine's 20 ms (8).
    EXPECT_NEAR(crossFading, 56, 1);
    ASSERT_GT(std::fabs(newLevel - oldLevel), 1e-3f);
    const float low = std::min(oldLevel, newLevel), high = std::max(oldLevel, newLevel);
    const float margin = 0.02f * (high - low);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE(left[i] >= low - margin && left[i] <= high + margin)
            << "the fade overshoots at sample " << i << ": " << left[i] << " outside " << low << ".." << high;
    list.clearAudioStartedMarks();
    list.clear();
}

TEST(MatchedCabinetRender, GuitarThroughAmplifierAndCabinetIsWrittenAtTheStatedLevel)
{
    // The stated level: a DI peaking at -6 dBFS comes out of the default amplifier and cabinet
    // at about -33 dBFS RMS (amplifier at its defaults, cabinet at -18 dB, room at -27 dB).
    constexpr double kStatedRmsDbfs = -33.0;
    MatchedCabinetProAU::setContentFolder(VT_CABINET_CONTENT_DIR);
    registerAmpComponents();
    registerMatchedCabinetPro();
    ComponentsDatabase db;
    OVN::VLTR::APP::setExtraComponentsSwitchOverride(false);
    OVN::VLTR::DB::registerComponentTypeTable(db);
    OVN::VLTR::APP::setExtraComponentsSwitchOverride(std::nullopt);

    // The amplifier and the companion it asks for, set up as the rack sets units up.
    std::unique_ptr<Component> amp(db.createComponent(ChimeCombo::kTypeId));
    ASSERT_TRUE(amp->wantsCompanions());
    std::unique_ptr<Component> cabinet(db.createComponent(amp->companionTypeId(0)));
    for (Component* unit : {amp.get(), cabinet.get()}) {
        unit->createAudioObject();
        unit->audio()->createParameters();
        unit->activate();
        unit->audio()->prepare(kRate, kBlock);
        unit->audio()->resetParametersToDefaults();
    }
    amp->configureCompanion(0, cabinet.get());
    settle(cabinet.get());
    const std::vector<Component*> units = {amp.get(), cabinet.get()};
    for (Component* unit : units)
        unit->switchOn(false);
    const std::vector<float> out = render(units, guitarDI(3.0f, 0.5f));

    const std::string path = testing::TempDir() + "matched_cabinet_render.wav";
    ASSERT_TRUE(writeFloatWav(path, out));
    const std::string report = runCommand(std::string(VT_PYTHON) + " -c \"import soundfile as sf, numpy as np; d, r = sf.read('"
                                          + path + "'); print(r, d.shape[1], int(np.isfinite(d).all()), "
                                                   "'%.2f' % (20*np.log10(np.abs(d).max())), "
                                                   "'%.2f' % (10*np.log10((d**2).mean())))\"");
    std::remove(path.c_str());
    int rate = 0, channels = 0, finite = 0;
    double peakDb = 0.0, rmsDb = 0.0;
    ASSERT_EQ(std::sscanf(report.c_str(), "%d %d %d %lf %lf", &rate, &channels, &finite, &peakDb, &rmsDb), 5) << report;
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(finite, 1) << "no NaN or infinity";
    EXPECT_LT(peakDb, 0.0) << "below full scale";
    EXPECT_NEAR(rmsDb, kStatedRmsDbfs, 6.0) << report;
}


