// The chime combo amplifier unit: created by type id through the registry, its parameters
// (order, flags, defaults and value texts), the reading rule of its voicing switch, the
// cabinet response reaching both channel models, and a rack render of a plucked-guitar
// signal checked for NaN, clicks at parameter jumps and read back from WAV by soundfile.

#include "components/amps/AmpComponents.h"
#include "components/amps/AmpXmlSearch.h"
#include "components/amps/ChimeCombo.h"
#include "components/amps/ChimeComboAU.h"
#include "engine/audio/ProcessList.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/comp/ComponentDescriptor.h"
#include "engine/comp/PlaceholderComponent.h"
#include "engine/database/ComponentContainer.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/registry/ComponentTypes.h"
#include "engine/registry/ExtraComponentsSwitch.h"
#include "platform/FloatMode.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

using namespace OVN::VLTR::COMP;
using OVN::VLTR::DB::ComponentsDatabase;

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = SignalRecord::kBlockFrames;

// A components database with every type registered and the amplifier classes installed.
struct Registry {
    Registry()
    {
        registerAmpComponents();
        OVN::VLTR::APP::setExtraComponentsSwitchOverride(false);
        OVN::VLTR::DB::registerComponentTypeTable(db);
        OVN::VLTR::APP::setExtraComponentsSwitchOverride(std::nullopt);
    }
    ComponentsDatabase db;
};

// A chime combo unit as the rack sets one up: binding, parameters, activation, preparation
// at 48 kHz and the built-in defaults.
struct ChimeUnit : Registry {
    ChimeUnit()
    {
        unit.reset(db.createComponent(ChimeCombo::kTypeId));
        unit->createAudioObject();
        binding()->createParameters();
        unit->activate();
        binding()->prepare(kRate, kBlock);
        binding()->resetParametersToDefaults();
    }
    ComponentAudioBase* binding() const { return unit->audio(); }
    ChimeComboAU& au() const { return *static_cast<ChimeComboAU*>(unit->audio()); }
    ParameterBase* parameter(const char* id) const
    {
        ParameterBase* p = binding()->findParameter(id);
        EXPECT_NE(p, nullptr) << id;
        return p;
    }
    std::string text(const char* id) const
    {
        ParameterBase* p = parameter(id);
        std::string out;
        p->displayFormatter()(p->getNormalizedValue(), out, unit.get());
        return out;
    }
    bool boolValue(const char* id) const
    {
        bool on = false;
        parameter(id)->getValue(on);
        return on;
    }
    std::unique_ptr<Component> unit;
};

// Plucked strings: each note a sum of harmonics that decay exponentially, the higher ones
// faster, with a short attack so the pluck itself carries no step.
std::vector<float> pluckedGuitar(float seconds, float noteSeconds, float level)
{
    const auto frames = static_cast<size_t>(seconds * kRate);
    std::vector<float> out(frames, 0.0f);
    const float notes[] = {82.41f, 110.0f, 146.83f, 196.0f, 246.94f, 329.63f};
    const auto noteFrames = static_cast<size_t>(noteSeconds * kRate);
    for (size_t start = 0, n = 0; start < frames; start += noteFrames, ++n) {
        const double f0 = notes[n % 6];
        for (int h = 1; h * f0 < 9000.0; ++h) {
            const double amplitude = level / (h * 1.5);
            const double tau = 1.6 / (1.0 + 0.35 * h);
            const double phase = 0.7 * h;
            for (size_t i = 0; i < noteFrames && start + i < frames; ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double attack = std::min(1.0, t / 0.002);
                out[start + i] += static_cast<float>(attack * amplitude * std::exp(-t / tau)
                                                     * std::sin(2.0 * M_PI * h * f0 * t + phase));
            }
        }
    }
    return out;
}

// Energy above 10 kHz per window: a fourth-order Butterworth high-pass (two biquads) run
// over the whole signal, squared output summed per window of `window` samples.
std::vector<double> highBandEnergy(const std::vector<float>& signal, size_t window)
{
    struct Biquad {
        double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
        double run(double x)
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    auto highPass = [](double q) {
        const double w = 2.0 * M_PI * 10000.0 / kRate;
        const double alpha = std::sin(w) / (2.0 * q), c = std::cos(w), a0 = 1.0 + alpha;
        return Biquad{(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
    };
    Biquad first = highPass(0.54119610), second = highPass(1.30656296);
    std::vector<double> energy(signal.size() / window, 0.0);
    for (size_t i = 0; i < energy.size() * window; ++i) {
        const double y = second.run(first.run(signal[i]));
        energy[i / window] += y * y;
    }
    return energy;
}

bool writeFloatWav(const std::string& path, const std::vector<float>& interleaved, int channels)
{
    std::ofstream file(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<uint32_t>(interleaved.size() * sizeof(float));
    file.write("RIFF", 4);
    u32(36 + bytes);
    file.write("WAVEfmt ", 8);
    u32(16);
    u16(3); // IEEE float
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(kRate));
    u32(static_cast<uint32_t>(kRate) * channels * 4);
    u16(static_cast<uint16_t>(channels * 4));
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

} // namespace

TEST(AmpChimeCombo, CreatedByTypeIdWhileOtherAmplifiersStayPlaceholders)
{
    Registry registry;
    const ComponentDescriptor* descriptor = registry.db.findDescriptor(ChimeCombo::kTypeId);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->typeName(), "AC Box");
    EXPECT_EQ(descriptor->category(), "Amplifiers");

    std::unique_ptr<Component> unit(registry.db.createComponent(ChimeCombo::kTypeId));
    ASSERT_NE(dynamic_cast<ChimeCombo*>(unit.get()), nullptr);
    EXPECT_EQ(unit->typeId(), 38000);
    EXPECT_EQ(unit->companionCount(), 1);
    EXPECT_EQ(unit->companionTypeId(0), 156000);
    unit->createAudioObject();
    ASSERT_NE(dynamic_cast<ChimeComboAU*>(unit->audio()), nullptr);
    EXPECT_TRUE(unit->isStereoSwitchable());
    EXPECT_EQ(unit->audio()->stageKind(), 1) << "an amplifier takes a following cabinet's response";
    EXPECT_NE(ComponentAudioAmpBase::of(unit->audio()), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(unit->audio()) % 64, 0u);
    EXPECT_EQ(static_cast<ChimeComboAU*>(unit->audio())->dsp().timeInfoFlags(), 0u)
        << "the wrapper takes no host time information";

    std::unique_ptr<Component> other(registry.db.createComponent(79000));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->createAudio(), nullptr) << "still a placeholder";
}

TEST(AmpChimeCombo, NewUnitShowsItsDefaults)
{
    ChimeUnit chime;
    const struct {
        const char* id;
        const char* text;
    } cases[] = {{"CASSt", "Off"}, {"Vol", "0.00"}, {"Br", "5.00"},    {"Tb", "5.00"},     {"Bs", "5.00"},
                 {"Tc", "0.00"},   {"TSp", "4.50 Hz"}, {"TDt", "0.00"}, {"Hz", "50 Hz"},   {"Vr", "110 VAC"},
                 {"Sg", "5.00"},   {"Rsp", "5.00"},  {"Bia", "5.00"},   {"V5M", "Off"}};
    for (const auto& c : cases)
        EXPECT_EQ(chime.text(c.id), c.text) << c.id;

    // The formatters over their ranges.
    chime.parameter("Vr")->setValue(0.0f);
    EXPECT_EQ(chime.text("Vr"), "  0 VAC");
    chime.parameter("TSp")->setValue(1.0f);
    EXPECT_EQ(chime.text("TSp"), "7.00 Hz");
    chime.parameter("Hz")->setValue(true);
    EXPECT_EQ(chime.text("Hz"), "60 Hz");
    chime.parameter("Tb")->setValue(1.0f);
    EXPECT_EQ(chime.text("Tb"), "10.00");
}

TEST(AmpChimeCombo, ParameterOrderFlagsAndStamp)
{
    ChimeUnit chime;
    const char* order[] = {"Pwr", "CASSt", "Vol", "Br", "Tb", "Bs", "Tc", "TSp", "TDt", "Hz", "Vr", "Sg", "Rsp", "Bia", "V5M"};
    const auto& parameters = chime.binding()->parameters();
    ASSERT_EQ(parameters.size(), std::size(order));
    for (size_t i = 0; i < parameters.size(); ++i)
        EXPECT_EQ(parameters[i]->shortId(), order[i]) << i;

    const ParameterBase* stereo = chime.parameter("CASSt");
    EXPECT_TRUE(stereo->hasFlag(ParameterBase::binary));
    EXPECT_FALSE(stereo->hasFlag(ParameterBase::automatable)) << "never a host slot";
    EXPECT_FALSE(stereo->hasFlag(ParameterBase::modulatable));
    EXPECT_EQ(stereo->name(), "Stereo");

    const ParameterBase* voicing = chime.parameter("V5M");
    EXPECT_TRUE(voicing->hasFlag(ParameterBase::binary));
    EXPECT_TRUE(voicing->hasFlag(ParameterBase::automatable));
    EXPECT_FALSE(voicing->hasFlag(ParameterBase::modulatable));
    EXPECT_EQ(static_cast<uint32_t>(voicing->numericKey()), 2008171513u);
    EXPECT_EQ(chime.parameter("Vol")->numericKey(), 0);

    EXPECT_TRUE(chime.parameter("Hz")->hasFlag(ParameterBase::binary));
    for (size_t i = 1; i < parameters.size(); ++i) {
        EXPECT_TRUE(parameters[i]->hasFlag(ParameterBase::auto_save)) << order[i];
        EXPECT_FALSE(parameters[i]->hasFlag(ParameterBase::owns_adaptor)) << order[i];
    }
    EXPECT_FALSE(chime.parameter("Tb")->hasFlag(ParameterBase::binary));
    EXPECT_TRUE(chime.parameter("Tb")->hasFlag(ParameterBase::modulatable));
}

class AmpChimeComboXml : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OVN::XML::initialize()); }
    static void TearDownTestSuite() { OVN::XML::terminate(); }
};

TEST_F(AmpChimeComboXml, StatesWithoutTheVoicingSwitchReadItAsOn)
{
    enum Edit { kDropVoicing, kKeepVoicing, kDropParameters, kDropAudio };
    const struct {
        Edit edit;
        bool expected;
    } cases[] = {{kDropVoicing, true}, {kKeepVoicing, false}, {kDropParameters, false}, {kDropAudio, false}};
    for (const auto& c : cases) {
        ChimeUnit chime;
        OVN::XML::Document document;
        ASSERT_TRUE(document.create("component"));
        OVN::XML::Node root;
        ASSERT_TRUE(document.getRoot(root));
        chime.binding()->writeXml(root); // "V5M" stored off
        OVN::XML::Node audio = findElementDepthFirst(root, [](const OVN::XML::Node& n) { return n.hasName("component-audio"); });
        OVN::XML::Node parameters = findElementDepthFirst(audio, [](const OVN::XML::Node& n) { return n.hasName("parameters"); });
        ASSERT_FALSE(parameters.isNull());
        if (c.edit == kDropVoicing) {
            OVN::XML::Node voicing = findElementDepthFirst(parameters, hasIdAttribute("V5M"));
            ASSERT_FALSE(voicing.isNull());
            parameters.removeChild(voicing);
        } else if (c.edit == kDropParameters) {
            audio.removeChild(parameters);
        } else if (c.edit == kDropAudio) {
            root.removeChild(audio);
        }
        chime.parameter("V5M")->setValue(false);
        chime.binding()->readXml(root);
        EXPECT_EQ(chime.boolValue("V5M"), c.expected) << static_cast<int>(c.edit);
    }
}

TEST_F(AmpChimeComboXml, DepthFirstSearchOrder)
{
    OVN::XML::Document document;
    ASSERT_TRUE(document.create("a"));
    OVN::XML::Node a, b, c, d;
    document.getRoot(a);
    a.appendChild("b", nullptr, &b);
    b.appendChild("c", nullptr, &c);
    a.appendChild("d", nullptr, &d);
    c.setAttribute("id", "x");
    d.setAttribute("id", "x");
    EXPECT_TRUE(findElementDepthFirst(a, hasIdAttribute("x")).hasName("c")) << "the child before the sibling";
    EXPECT_TRUE(findElementDepthFirst(b, hasIdAttribute("x")).hasName("c"));
    c.setAttribute("id", "y");
    EXPECT_TRUE(findElementDepthFirst(b, hasIdAttribute("x")).hasName("d")) << "then the following siblings";
    EXPECT_TRUE(findElementDepthFirst(c, hasIdAttribute("z")).isNull());
    EXPECT_TRUE(findElementDepthFirst(b, hasIdAttribute("")).hasName("b")) << "no attribute reads as empty";
}

namespace {

struct Jump {
    size_t frame;
    const char* id;
    float value;
};

// Runs the unit alone in a process list, the compiled form of a rack chain, on a thread of
// its own in the processing float mode: the input on both sides of the pair, parameter jumps
// applied (as automation would) before the block that starts at their frame. Returns the
// interleaved stereo output.
std::vector<float> renderInRack(ChimeUnit& chime, const std::vector<float>& input, const std::vector<Jump>& jumps,
                                bool& flushToZero, const std::function<void()>& afterBuild = {})
{
    std::array<std::vector<float>, 2> buffers{std::vector<float>(kBlock), std::vector<float>(kBlock)};
    SignalRecord main;
    main.buffers = {buffers[0].data(), buffers[1].data()};
    OVN::VLTR::AUDIO::ProcessList list;
    list.build({chime.unit.get()}, nullptr, main);
    if (afterBuild)
        afterBuild();
    chime.unit->switchOn(false);
    std::vector<float> out(input.size() / kBlock * kBlock * 2, 0.0f);
    std::thread audio([&] {
        OVN::GP::setProcessingFloatMode();
#if defined(__x86_64__) || defined(__i386__)
        flushToZero = (_mm_getcsr() & 0x8040u) == 0x8040u;
#else
        flushToZero = true;
#endif
        size_t next = 0;
        for (size_t pos = 0; pos + kBlock <= input.size(); pos += kBlock) {
            for (; next < jumps.size() && jumps[next].frame <= pos; ++next)
                chime.parameter(jumps[next].id)->setValue(jumps[next].value);
            std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(pos), kBlock, main.buffers[0]);
            std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(pos), kBlock, main.buffers[1]);
            list.runAudio(kBlock);
            list.runControl();
            for (int i = 0; i < kBlock; ++i) {
                out[2 * (pos + i)] = main.buffers[0][i];
                out[2 * (pos + i) + 1] = main.buffers[1][i];
            }
        }
    });
    audio.join();
    list.clearAudioStartedMarks();
    list.clear();
    return out;
}

std::vector<float> channel(const std::vector<float>& interleaved, int which)
{
    std::vector<float> out(interleaved.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = interleaved[2 * i + which];
    return out;
}

} // namespace

TEST(AmpChimeCombo, RendersGuitarInARackWithoutNaNOrClicks)
{
    ChimeUnit chime;
    const std::vector<float> input = pluckedGuitar(6.0f, 2.0f, 0.3f);
    // Jumps in the middle of ringing notes, on block starts that are also window starts.
    const std::vector<Jump> jumps = {
        {48000, "Br", 1.0f},  {48000, "Tb", 0.9f},  {48000, "Bs", 0.1f},  {144000, "Vol", 0.8f},
        {144000, "Tc", 0.7f}, {144000, "Sg", 0.9f}, {240000, "Br", 0.2f}, {240000, "Tb", 0.2f},
        {240000, "Rsp", 0.9f}, {240000, "Bia", 0.8f}};
    bool flushToZero = false;
    const std::vector<float> out = renderInRack(chime, input, jumps, flushToZero);
    EXPECT_TRUE(flushToZero);

    float peak = 0.0f;
    for (float x : out) {
        ASSERT_TRUE(std::isfinite(x));
        peak = std::max(peak, std::fabs(x));
    }
    EXPECT_GT(peak, 1e-3f) << "the amplifier passes the guitar";
    EXPECT_LT(peak, 16.0f);
    const std::vector<float> left = channel(out, 0);
    EXPECT_EQ(left, channel(out, 1)) << "mono: one model feeds both sides";

    constexpr size_t kWindow = 480; // 10 ms
    const std::vector<double> energy = highBandEnergy(left, kWindow);
    for (size_t frame : {48000u, 144000u, 240000u}) {
        const size_t w = frame / kWindow;
        const double steady = std::max(energy[w - 1], energy[w + 5]);
        ASSERT_GT(steady, 0.0) << frame;
        const double db = 10.0 * std::log10(energy[w] / steady);
        EXPECT_LE(db, 6.0) << "click after the jump at frame " << frame;
    }

    const std::string path = testing::TempDir() + "chime_combo_render.wav";
    ASSERT_TRUE(writeFloatWav(path, out, 2));
    const std::string report = runCommand(std::string(VT_PYTHON) + " -c \"import soundfile as sf, numpy as np; d, r = sf.read('"
                                          + path + "'); print(r, d.shape[0], d.shape[1], int(np.isfinite(d).all()), "
                                                   "'%.4f' % np.abs(d).max())\"");
    char expected[96];
    std::snprintf(expected, sizeof expected, "48000 %zu 2 1 %.4f\n", out.size() / 2, static_cast<double>(peak));
    EXPECT_EQ(report, expected);
    std::remove(path.c_str());
}

TEST(AmpChimeCombo, StereoRunsBothModelsWithTheSameSettings)
{
    ChimeUnit chime;
    chime.parameter("Tb")->setValue(0.9f);
    chime.parameter("Br")->setValue(0.8f);
    chime.unit->setStereo(true); // off: at once
    EXPECT_TRUE(chime.unit->isStereo());
    const std::vector<float> input = pluckedGuitar(0.5f, 0.5f, 0.3f);
    bool flushToZero = false;
    const std::vector<float> out = renderInRack(chime, input, {}, flushToZero);
    EXPECT_EQ(channel(out, 0), channel(out, 1)) << "equal inputs through equally set models";
    float peak = 0.0f;
    for (float x : out)
        peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 1e-3f);
}

TEST(AmpChimeCombo, CabinetResponseReachesBothModelsUntilTheFlowChanges)
{
    ChimeUnit chime;
    ComponentAudioAmpBase* amp = ComponentAudioAmpBase::of(chime.binding());
    ASSERT_NE(amp, nullptr);
    auto& wrapper = chime.au().dsp();
    const std::vector<float> input(4 * kBlock, 0.1f);
    bool flushToZero = false;
    renderInRack(chime, input, {}, flushToZero);
    const float flatGain = wrapper.left().speakerLoad().active().outputGain;

    OVN::DSP::SpeakerLoadRecord record{};
    record.values[18] = -150.0f; // section C zero and pole (Hz), its gain, the output gain
    record.values[20] = -1800.0f;
    record.values[22] = 1.0f;
    record.values[23] = 2.0f;
    // The cabinet behind the amplifier sets its response once the new list stands.
    renderInRack(chime, input, {}, flushToZero, [&] { amp->setCabinetResponse(3, &record); });
    const auto& left = wrapper.left().speakerLoad().active();
    const auto& right = wrapper.right().speakerLoad().active();
    EXPECT_NE(left.outputGain, flatGain);
    EXPECT_EQ(left.outputGain, right.outputGain);
    EXPECT_EQ(left.b0[2], right.b0[2]);

    // A new process list: the amplifier forgets the cabinet until one sets it again.
    renderInRack(chime, input, {}, flushToZero);
    EXPECT_EQ(wrapper.left().speakerLoad().active().outputGain, flatGain);
    EXPECT_EQ(wrapper.right().speakerLoad().active().outputGain, flatGain);
}

TEST(AmpChimeCombo, WantsACabinetUnlessOneFollows)
{
    // The units that follow the amplifier in its list, and whether it asks for a cabinet.
    const struct {
        std::vector<int32_t> following;
        bool wants;
    } cases[] = {
        {{}, true},
        {{88000}, false},
        {{10000}, true}, // a plain cabinet unit does not count
        {{10000, 156000}, false},
        {{12000, 11000}, false},
        {{100000}, false},
        {{119000}, false},
        {{168000}, false},
    };
    Registry registry;
    for (const auto& c : cases) {
        OVN::VLTR::DB::ComponentContainer list;
        std::vector<std::unique_ptr<Component>> units;
        units.emplace_back(registry.db.createComponent(ChimeCombo::kTypeId));
        for (int32_t type : c.following)
            units.emplace_back(new PlaceholderComponent(type));
        for (auto& unit : units)
            list.append(unit.get(), false);
        EXPECT_EQ(units.front()->wantsCompanions(), c.wants) << c.following.size();
        EXPECT_EQ(units.front()->companionTypeId(3), 156000);
        for (auto& unit : units)
            list.remove(unit.get(), false);
    }
}
