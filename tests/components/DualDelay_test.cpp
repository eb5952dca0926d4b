// The dual delay unit: created by type id through the registry, its parameters (order,
// flags, defaults, value texts and read-back), and its audio in a rack process list: echoes
// of an impulse at the times, feedbacks and cross-feedback the knobs give, note values at a
// host tempo, tap tempo, the input mute, straight-line 20 ms ramps for parameter changes and
// the switch-off, smooth time glides, and no allocation on the audio thread.

#include "tests/support/AllocationCounter.h"

#include "components/delays/DelayComponents.h"
#include "components/delays/DualDelay.h"
#include "components/delays/DualDelayAU.h"
#include "components/delays/dsp/DualDelay.h"
#include "engine/audio/ProcessList.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/comp/SignalRecord.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/dsp/TimeInfoRecord.h"
#include "engine/parameters/Parameter.h"
#include "engine/registry/ComponentTypes.h"
#include "engine/registry/ExtraComponentsSwitch.h"
#include "engine/time/TimeInfoBroadcaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace OVN::VLTR::COMP;
using OVN::VLTR::DB::ComponentsDatabase;
using Dsp = OVN::DSP::DualDelay;

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = SignalRecord::kBlockFrames;
// 20 ms at 48 kHz in blocks of 128: trunc(7.5 + 0.5).
constexpr int kRampBlocks = 8;

struct Registry {
    Registry()
    {
        registerDelayComponents();
        OVN::VLTR::APP::setExtraComponentsSwitchOverride(false);
        OVN::VLTR::DB::registerComponentTypeTable(db);
        OVN::VLTR::APP::setExtraComponentsSwitchOverride(std::nullopt);
    }
    ComponentsDatabase db;
};

// A dual delay unit as the rack sets one up: binding, parameters, activation, preparation at
// 48 kHz and the built-in defaults.
struct DelayUnit : Registry {
    DelayUnit()
    {
        unit.reset(db.createComponent(98000));
        unit->createAudioObject();
        binding()->createParameters();
        unit->activate();
        binding()->prepare(kRate, kBlock);
        binding()->resetParametersToDefaults();
    }
    ComponentAudioBase* binding() const { return unit->audio(); }
    Dsp& dsp() const { return static_cast<DualDelayAU*>(unit->audio())->dsp(); }
    ParameterBase* parameter(const char* id) const
    {
        ParameterBase* p = binding()->findParameter(id);
        EXPECT_NE(p, nullptr) << id;
        return p;
    }
    void set(const char* id, float value) const { parameter(id)->setValue(value); }
    void set(const char* id, bool value) const { parameter(id)->setValue(value); }
    float value(const char* id) const
    {
        float v = 0.0f;
        parameter(id)->getValue(v);
        return v;
    }
    std::string text(const char* id) const
    {
        ParameterBase* p = parameter(id);
        std::string out;
        p->displayFormatter()(p->getNormalizedValue(), out, unit.get());
        return out;
    }
    std::unique_ptr<Component> unit;
};

// The unit alone in a process list, switched on, with stereo buffers of one internal block.
struct RackRun {
    explicit RackRun(DelayUnit& unit, OVN::VLTR::TimeInfoBroadcaster* broadcaster = nullptr) : delay(unit)
    {
        main.buffers = {buffers[0].data(), buffers[1].data()};
        list.build({delay.unit.get()}, broadcaster, main);
        delay.unit->switchOn(false);
    }
    ~RackRun()
    {
        list.clearAudioStartedMarks();
        list.clear();
    }
    // One block of input (frames past the input's end are silent) appended to the outputs.
    void block(const std::vector<float>& inLeft, const std::vector<float>& inRight)
    {
        const size_t pos = left.size();
        for (int i = 0; i < kBlock; ++i) {
            buffers[0][static_cast<size_t>(i)] = pos + i < inLeft.size() ? inLeft[pos + i] : 0.0f;
            buffers[1][static_cast<size_t>(i)] = pos + i < inRight.size() ? inRight[pos + i] : 0.0f;
        }
        list.runAudio(kBlock);
        list.runControl();
        left.insert(left.end(), buffers[0].begin(), buffers[0].end());
        right.insert(right.end(), buffers[1].begin(), buffers[1].end());
    }
    void run(size_t frames, const std::vector<float>& inLeft, const std::vector<float>& inRight)
    {
        const size_t end = left.size() + frames;
        while (left.size() < end)
            block(inLeft, inRight);
    }
    // Silence long enough for every line to forget its contents (without feedback).
    void flush()
    {
        const std::vector<float> none;
        run(110000, none, none);
        left.clear();
        right.clear();
    }
    // Silence until the input has faded in after the switch-on.
    void settle()
    {
        const std::vector<float> none;
        for (int i = 0; i < 2 * kRampBlocks; ++i)
            block(none, none);
        left.clear();
        right.clear();
    }

    DelayUnit& delay;
    std::array<std::vector<float>, 2> buffers{std::vector<float>(kBlock), std::vector<float>(kBlock)};
    SignalRecord main;
    OVN::VLTR::AUDIO::ProcessList list;
    std::vector<float> left;
    std::vector<float> right;
};

std::vector<float> impulse(size_t frames)
{
    std::vector<float> x(frames, 0.0f);
    x[0] = 1.0f;
    return x;
}

struct Echo {
    int channel;
    size_t frame;
    float value;
};

// Every expected echo is there, and nothing else sounds.
void expectEchoes(const RackRun& run, const std::vector<Echo>& echoes, const char* what)
{
    std::array<std::vector<float>, 2> rest{run.left, run.right};
    for (const Echo& e : echoes) {
        const std::vector<float>& out = e.channel == 0 ? run.left : run.right;
        ASSERT_LT(e.frame, out.size()) << what;
        EXPECT_NEAR(out[e.frame], e.value, 1e-6f) << what << ": channel " << e.channel << " frame " << e.frame;
        rest[static_cast<size_t>(e.channel)][e.frame] = 0.0f;
    }
    for (int c = 0; c < 2; ++c) {
        const auto& r = rest[static_cast<size_t>(c)];
        const auto peak = std::max_element(r.begin(), r.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_LT(std::fabs(*peak), 1e-6f) << what << ": channel " << c << " sounds at frame " << (peak - r.begin());
    }
}

// A line's repeats: the first after `first` samples, each further one a loop later. The
// line's input takes the previous sample's output, so a loop with feedback is one sample
// longer than the line's time.
std::vector<Echo> repeats(int channel, size_t first, size_t loop, float value, float factor, size_t until)
{
    std::vector<Echo> out;
    for (size_t frame = first; frame < until && std::fabs(value) >= 1e-6f; frame += loop, value *= factor)
        out.push_back({channel, frame, value});
    return out;
}

std::vector<Echo> joined(std::vector<Echo> a, const std::vector<Echo>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The knob value of a free time in milliseconds: 1 + 1999 x^2.
float timeKnob(double ms) { return static_cast<float>(std::sqrt((ms - 1.0) / 1999.0)); }

} // namespace

TEST(DualDelay, CreatedByTypeIdWithItsParameters)
{
    DelayUnit delay;
    ASSERT_NE(dynamic_cast<DualDelay*>(delay.unit.get()), nullptr);
    EXPECT_EQ(delay.unit->typeId(), 98000);

    struct Expected {
        const char* name;
        const char* id;
        bool isBool;
        float defaultValue;
        uint32_t setFlags;
        uint32_t clearFlags;
    };
    constexpr uint32_t stored = ParameterBase::auto_save;
    constexpr uint32_t binary = ParameterBase::binary;
    const Expected expected[] = {
        {"On/Off", "Pwr", true, 0.0f, stored, 0},
        {"Sync", "s", true, 0.0f, stored | binary, ParameterBase::gate},
        {"Sync Pre", "p", true, 0.0f, stored | binary, ParameterBase::gate},
        {"Time L", "tl", false, 0.5f, stored, binary},
        {"Time R", "tr", false, 0.5f, stored, binary},
        {"Level L", "ll", false, 0.5f, stored, binary},
        {"Level R", "lr", false, 0.5f, stored, binary},
        {"Feedback L", "fl", false, 0.5f, stored, binary},
        {"Feedback R", "fr", false, 0.5f, stored, binary},
        {"Predelay L", "pl", false, 0.5f, stored, binary},
        {"Predelay R", "pr", false, 0.5f, stored, binary},
        {"X-FB", "c", false, 0.0f, stored, binary},
        {"Stereo Width", "w", false, 0.5f, stored, binary},
        {"Mix", "m", false, 0.5f, stored, binary},
        {"Tap Tempo", "tp", true, 0.0f, binary | ParameterBase::gate,
         stored | ParameterBase::modulatable | ParameterBase::undoable},
        {"Mute", "mu", true, 0.0f, stored | binary, ParameterBase::gate},
    };
    const auto& parameters = delay.binding()->parameters();
    ASSERT_EQ(parameters.size(), std::size(expected));
    for (size_t i = 0; i < parameters.size(); ++i) {
        ParameterBase& p = *parameters[i];
        const Expected& e = expected[i];
        EXPECT_EQ(p.name(), e.name) << i;
        EXPECT_EQ(p.shortId(), e.id) << i;
        EXPECT_EQ(p.isBool(), e.isBool) << e.id;
        EXPECT_EQ(p.isFloat(), !e.isBool) << e.id;
        EXPECT_EQ(p.flags() & e.setFlags, e.setFlags) << e.id;
        EXPECT_EQ(p.flags() & e.clearFlags, 0u) << e.id;
        EXPECT_FALSE(p.hasFlag(ParameterBase::owns_adaptor)) << e.id;
        float d = -1.0f;
        p.getDefault(d);
        if (std::string(e.id) != "Pwr") {
            EXPECT_FLOAT_EQ(d, e.defaultValue) << e.id;
            float v = -1.0f;
            p.getValue(v);
            EXPECT_FLOAT_EQ(v, e.defaultValue) << e.id << " after the reset to defaults";
        }
    }
    // Only the tap button stays out of presets and chunks.
    EXPECT_EQ(std::count_if(parameters.begin(), parameters.end(),
                            [](const auto& p) { return !p->hasFlag(ParameterBase::auto_save); }),
              1);
    // The effect wants the tempo only.
    EXPECT_EQ(delay.dsp().timeInfoFlags(), 1u);
}

TEST(DualDelay, DisplayTexts)
{
    DelayUnit delay;
    struct Case {
        const char* id;
        float value;
        const char* text;
    };
    const Case free[] = {
        {"tl", 0.5f, " 501 ms"}, {"tl", 0.0f, "   1 ms"}, {"tr", 1.0f, "2000 ms"}, {"pl", 0.5f, "1000 ms"},
        {"pr", 0.0f, "   0 ms"}, {"ll", 0.5f, "50.0 %"},  {"lr", 1.0f, "100.0 %"}, {"fl", 0.25f, "25.0 %"},
        {"fr", 0.0f, " 0.0 %"},  {"c", 0.1f, "10.0 %"},   {"m", 0.75f, "75.0 %"},  {"w", 0.0f, "-1.00"},
        {"w", 0.5f, "+0.00"},    {"w", 1.0f, "+1.00"},    {"s", 0.0f, "Off"},      {"mu", 1.0f, "On"},
    };
    for (const Case& c : free) {
        delay.parameter(c.id)->setNormalizedValue(c.value);
        EXPECT_EQ(delay.text(c.id), c.text) << c.id << " " << c.value;
    }
    // With "Sync" on the times show note values; the predelays follow "Sync Pre" only.
    delay.set("s", true);
    const Case synced[] = {{"tl", 0.6f, "1/4"}, {"tl", 1.0f, "1/1"}, {"tr", 0.0f, "1/32"}, {"tr", 0.5f, "1/8."},
                           {"pl", 0.5f, "1000 ms"}};
    for (const Case& c : synced) {
        delay.parameter(c.id)->setNormalizedValue(c.value);
        EXPECT_EQ(delay.text(c.id), c.text) << c.id << " " << c.value;
    }
    // Switching keeps the predelay's 1000 ms: its knob moves to "1/2", the nearest note.
    delay.set("p", true);
    EXPECT_EQ(delay.text("pl"), "1/2");
    delay.parameter("pl")->setNormalizedValue(0.5f);
    EXPECT_EQ(delay.text("pl"), "1/8.");
    // Without an owner the text is left as it was.
    std::string untouched = "unchanged";
    delay.parameter("tl")->displayFormatter()(0.5f, untouched, nullptr);
    EXPECT_EQ(untouched, "unchanged");
}

TEST(DualDelay, CrossFeedbackGivesWayToTheFeedbacks)
{
    DelayUnit delay;
    delay.set("fl", 0.8f);
    delay.set("c", 0.5f);
    EXPECT_FLOAT_EQ(delay.value("c"), 0.2f) << "1 - 0.8";
    delay.set("c", 0.9f);
    EXPECT_FLOAT_EQ(delay.value("c"), 0.2f);
    delay.set("fr", 0.9f);
    EXPECT_NEAR(delay.value("c"), 0.1f, 1e-6f) << "the larger feedback limits";
    EXPECT_FLOAT_EQ(delay.value("fl"), 0.8f) << "the feedbacks are kept";
    EXPECT_NEAR(delay.dsp().target(Dsp::kCrossFeedback), 0.1f, 1e-6f);
}

TEST(DualDelay, MixSetsWetAndDry)
{
    DelayUnit delay;
    struct Case {
        float mix, wet, dry;
    };
    for (const Case& c : {Case{0.0f, 0.0f, 1.0f}, Case{0.25f, 0.5f, 1.0f}, Case{0.5f, 1.0f, 1.0f},
                          Case{0.75f, 1.0f, 0.5f}, Case{1.0f, 1.0f, 0.0f}}) {
        delay.set("m", c.mix);
        EXPECT_FLOAT_EQ(delay.dsp().target(Dsp::kWet), c.wet) << c.mix;
        EXPECT_FLOAT_EQ(delay.dsp().target(Dsp::kDry), c.dry) << c.mix;
    }
}

TEST(DualDelay, RampAndLineLengthFollowRateAndBlock)
{
    struct Case {
        float rate;
        int block;
        int rampBlocks;
        int lineLength;
    };
    DelayUnit delay;
    for (const Case& c : {Case{48000.0f, 128, 8, 96002}, Case{44100.0f, 128, 7, 88202}, Case{88200.0f, 128, 14, 176402},
                          Case{48000.0f, 2048, 1, 96002}}) {
        delay.binding()->prepare(c.rate, c.block);
        EXPECT_EQ(delay.dsp().rampLength(), c.rampBlocks) << c.rate << "/" << c.block;
        EXPECT_FLOAT_EQ(delay.dsp().rampReciprocal(), 1.0f / static_cast<float>(c.block * c.rampBlocks));
        EXPECT_EQ(delay.dsp().lineLength(), c.lineLength);
        // Times in samples at the new rate: knob 0.5 is 500.75 ms, the predelay 1000 ms.
        EXPECT_NEAR(delay.dsp().target(Dsp::kTimeLeft), 0.50075 * c.rate, 1e-3 * c.rate / 48000.0f);
        EXPECT_NEAR(delay.dsp().target(Dsp::kPreDelayRight), 1.0f * c.rate, 1e-2f);
    }
}

TEST(DualDelay, ImpulseEchoesAtTheKnobTimesAndFeedbacks)
{
    // 48 kHz: knob 0.5 gives 500.75 ms = 24036 samples, knob 0.25 125.9375 ms = 6045 samples;
    // predelay knob 0.25 gives 500 ms = 24000 samples, 0 gives none.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        bool rightInput;
        std::vector<Echo> echoes;
    };
    const std::vector<std::pair<const char*, float>> base = {
        {"tl", 0.5f}, {"tr", 0.25f}, {"pl", 0.0f}, {"pr", 0.0f}, {"ll", 1.0f}, {"lr", 1.0f},
        {"fl", 0.0f}, {"fr", 0.0f},  {"c", 0.0f},  {"w", 1.0f},  {"m", 0.5f}};
    constexpr size_t kEnd = 120000;
    const Case cases[] = {
        {"feedback halves each repeat", {{"fl", 0.5f}}, false,
         joined({{0, 0, 1.0f}}, repeats(0, 24036, 24037, 1.0f, 0.5f, kEnd))},
        {"both lines, own times and levels", {{"lr", 0.5f}, {"fr", 0.5f}}, true,
         joined({{0, 0, 1.0f}, {1, 0, 1.0f}, {0, 24036, 1.0f}}, repeats(1, 6045, 6046, 0.5f, 0.5f, kEnd))},
        {"cross-feedback passes each echo to the other line", {{"c", 0.5f}}, false,
         {{0, 0, 1.0f}, {0, 24036, 1.0f}, {1, 30082, 0.5f}, {0, 54119, 0.25f}, {1, 60165, 0.125f},
          {0, 84202, 0.0625f}, {1, 90248, 0.03125f}, {0, 114285, 0.015625f}}},
        {"predelay comes first", {{"pl", 0.25f}, {"fl", 0.5f}}, false,
         joined({{0, 0, 1.0f}}, repeats(0, 48036, 24037, 1.0f, 0.5f, kEnd))},
        {"width 0 swaps the lines", {{"w", 0.0f}}, false, {{0, 0, 1.0f}, {1, 24036, 1.0f}}},
        {"width 0.5 puts both in the middle", {{"w", 0.5f}}, false, {{0, 0, 1.0f}, {0, 24036, 0.5f}, {1, 24036, 0.5f}}},
        {"mix 0.25: echoes by the square of the wet gain", {{"m", 0.25f}}, false, {{0, 0, 1.0f}, {0, 24036, 0.25f}}},
        {"mix 1: no dry signal", {{"m", 1.0f}}, false, {{0, 24036, 1.0f}}},
        {"mix 0: nothing enters the lines", {{"m", 0.0f}}, false, {{0, 0, 1.0f}}},
    };
    for (const Case& c : cases) {
        DelayUnit delay;
        for (const auto& [id, v] : base)
            delay.set(id, v);
        for (const auto& [id, v] : c.settings)
            delay.set(id, v);
        RackRun run(delay);
        run.settle();
        const std::vector<float> in = impulse(1);
        run.run(kEnd, in, c.rightInput ? in : std::vector<float>{});
        expectEchoes(run, c.echoes, c.what);
    }
}

TEST(DualDelay, NoteValuesFollowTheHostTempo)
{
    DelayUnit delay;
    OVN::VLTR::TimeInfoBroadcaster broadcaster;
    for (const auto& [id, v] : {std::pair{"ll", 1.0f}, {"lr", 1.0f}, {"fl", 0.0f}, {"fr", 0.0f}, {"pl", 0.0f},
                                {"pr", 0.0f}, {"w", 1.0f}, {"m", 1.0f}, {"tl", 0.6f}, {"tr", 0.8f}})
        delay.set(id, v);
    delay.set("s", true);
    // The knobs select after the switch: 0.6 "1/4", 0.8 "1/2".
    delay.set("tl", 0.6f);
    delay.set("tr", 0.8f);
    RackRun run(delay, &broadcaster);
    OVN::DSP::TimeInfoRecord record;
    record.tempo = 100.0f;
    broadcaster.update(&record);
    run.settle();
    const std::vector<float> in = impulse(1);
    run.run(60000, in, in);
    // 100 BPM: a quarter is 600 ms (28800 samples), a half 1200 ms (57600).
    expectEchoes(run, {{0, 28800, 1.0f}, {1, 57600, 1.0f}}, "100 BPM");
    EXPECT_EQ(delay.text("tl"), "1/4");

    record.tempo = 150.0f;
    broadcaster.update(&record);
    run.flush();
    run.run(60000, in, in);
    expectEchoes(run, {{0, 19200, 1.0f}, {1, 38400, 1.0f}}, "150 BPM");
    // A whole note at 50 BPM (4800 ms) is more than the line keeps: held at 2000 ms.
    delay.set("tr", 1.0f);
    record.tempo = 50.0f;
    broadcaster.update(&record);
    run.flush();
    run.run(100000, in, in);
    expectEchoes(run, {{0, 57600, 1.0f}, {1, 96000, 1.0f}}, "50 BPM");
}

namespace {
int64_t g_nowMs = 0;
int64_t fakeClock() { return g_nowMs; }
} // namespace

TEST(DualDelay, TapTempoSetsBothTimes)
{
    DelayUnit delay;
    for (int unit : {Dsp::kSyncTimeLeft, Dsp::kSyncTimeRight})
        delay.dsp().syncUnit(unit).tapDetector().setClock(&fakeClock);
    ParameterBase* tap = delay.parameter("tp");
    auto press = [&](int64_t ms) {
        g_nowMs = ms;
        tap->setValue(true);
        g_nowMs = ms + 80;
        tap->setValue(false);
    };
    press(5000);
    EXPECT_FLOAT_EQ(delay.value("tl"), 0.5f) << "one tap sets nothing";
    press(5400);
    const float knob400 = timeKnob(400.0);
    EXPECT_NEAR(delay.value("tl"), knob400, 1e-6f) << "the knob follows the tap";
    EXPECT_NEAR(delay.value("tr"), knob400, 1e-6f);
    EXPECT_NEAR(delay.dsp().target(Dsp::kTimeLeft), 19200.0f, 1e-2f);
    EXPECT_NEAR(delay.dsp().target(Dsp::kTimeRight), 19200.0f, 1e-2f);
    EXPECT_FLOAT_EQ(delay.value("pl"), 0.5f) << "the predelays are not tapped";
    // More than 3000 ms after the first tap (a slower average than 5 % allows): a new
    // sequence; the times stay.
    press(8600);
    EXPECT_NEAR(delay.value("tl"), knob400, 1e-6f);
    press(8900);
    EXPECT_NEAR(delay.dsp().target(Dsp::kTimeLeft), 14400.0f, 1e-2f) << "300 ms";
}

TEST(DualDelay, MuteKeepsTheDryAndTheRingingEchoes)
{
    DelayUnit delay;
    for (const auto& [id, v] : {std::pair{"tl", 0.5f}, {"pl", 0.0f}, {"ll", 1.0f}, {"fl", 0.5f}, {"c", 0.0f},
                                {"w", 1.0f}, {"m", 0.5f}})
        delay.set(id, v);
    RackRun run(delay);
    run.settle();
    std::vector<float> in(40000, 0.0f);
    in[0] = 1.0f;
    // After the mute's ramp (it starts at the control step after the change).
    in[32768] = 1.0f;
    run.run(30720, in, {});
    delay.set("mu", true);
    run.run(80000, in, {});
    // The first impulse keeps circulating; the second one passes dry but never echoes.
    expectEchoes(run, joined({{0, 0, 1.0f}, {0, 32768, 1.0f}}, repeats(0, 24036, 24037, 1.0f, 0.5f, run.left.size())),
                 "muted");
}

namespace {

// Checks a straight-line glide of `out` from `from` to `to` over `frames` samples starting at
// `start`, flat before and after.
void expectLinearRamp(const std::vector<float>& out, size_t start, size_t frames, float from, float to, const char* what)
{
    const float step = (to - from) / static_cast<float>(frames);
    EXPECT_NEAR(out[start - 1], from, 1e-6f) << what;
    for (size_t i = 0; i < frames; ++i)
        ASSERT_NEAR(out[start + i] - out[start + i - 1], step, 1e-5f) << what << " at " << i;
    EXPECT_NEAR(out[start + frames - 1], to, 1e-4f) << what;
    for (size_t i = start + frames; i < out.size(); ++i)
        ASSERT_NEAR(out[i], to, 1e-6f) << what << " after the ramp at " << i;
}

} // namespace

TEST(DualDelay, ChangesAndSwitchOffGlideOverOneRamp)
{
    // A constant input with the echoes silenced (levels 0): the output is the dry gain.
    DelayUnit delay;
    for (const auto& [id, v] : {std::pair{"ll", 0.0f}, {"lr", 0.0f}, {"m", 1.0f}})
        delay.set(id, v);
    RackRun run(delay);
    run.settle();
    const std::vector<float> ones(200 * kBlock, 1.0f);
    run.run(4 * kBlock, ones, ones);
    EXPECT_NEAR(run.left.back(), 0.0f, 1e-6f);
    // A change made before a block starts its ramp at the next control step: one block later.
    delay.set("m", 0.5f);
    run.run(20 * kBlock, ones, ones);
    expectLinearRamp(run.left, 5 * kBlock, kRampBlocks * kBlock, 0.0f, 1.0f, "mix 1 to 0.5");
    EXPECT_EQ(delay.dsp().rampState(), Dsp::kRampIdle);

    // Switching off with a fade: to dry only over one ramp, then off.
    delay.set("m", 1.0f);
    run.run(20 * kBlock, ones, ones);
    run.left.clear();
    run.right.clear();
    run.run(2 * kBlock, ones, ones);
    delay.unit->switchOff(true);
    EXPECT_EQ(delay.dsp().switchState(), OVN::DSP::EffectBase::kSwitchingOff);
    run.run(20 * kBlock, ones, ones);
    expectLinearRamp(run.right, 3 * kBlock, kRampBlocks * kBlock, 0.0f, 1.0f, "switch-off");
    EXPECT_EQ(delay.dsp().switchState(), OVN::DSP::EffectBase::kOff);
    EXPECT_TRUE(delay.unit->isSwitchedOff());

    // Off: the span passes unchanged.
    const size_t before = run.left.size();
    std::vector<float> noise(before + kBlock);
    for (size_t i = before; i < noise.size(); ++i)
        noise[i] = std::sin(0.37f * static_cast<float>(i));
    run.run(kBlock, noise, noise);
    EXPECT_TRUE(std::equal(noise.begin() + static_cast<std::ptrdiff_t>(before), noise.end(),
                           run.left.begin() + static_cast<std::ptrdiff_t>(before)));
}

TEST(DualDelay, SwitchingOnFadesTheInputInWhileOldEchoesRemain)
{
    DelayUnit delay;
    for (const auto& [id, v] : {std::pair{"tl", 0.5f}, {"pl", 0.0f}, {"ll", 1.0f}, {"fl", 0.5f}, {"w", 1.0f},
                                {"m", 1.0f}})
        delay.set(id, v);
    RackRun run(delay);
    run.settle();
    run.run(kBlock, impulse(1), {});
    // Switched on again while the switch-off still fades (a unit switched on from off starts
    // from cleared lines).
    delay.unit->switchOff(true);
    run.run(2 * kBlock, {}, {});
    ASSERT_EQ(delay.dsp().switchState(), OVN::DSP::EffectBase::kSwitchingOff);
    delay.unit->switchOn(true);
    // The input restarts from 0 and reaches full gain over one ramp: an impulse in the first
    // block after the switch does not enter the lines at full level.
    std::vector<float> in(64 * kBlock, 0.0f);
    in[0] = 1.0f;
    run.left.clear();
    run.right.clear();
    run.run(200 * kBlock, in, {});
    // The echo of the first impulse is still in the lines, three blocks before this run.
    EXPECT_NEAR(run.left[24036 - 3 * kBlock], 1.0f, 1e-6f);
    EXPECT_LT(std::fabs(run.left[24036]), 0.2f) << "faded-in input";
}

TEST(DualDelay, TimeChangesGlideWithoutJumps)
{
    // A sine through the left line only (no dry, no feedback): while the time glides by
    // 2 ms over one ramp the output bends in pitch but stays as smooth as the sine itself.
    DelayUnit delay;
    for (const auto& [id, v] : {std::pair{"tl", 0.5f}, {"pl", 0.0f}, {"ll", 1.0f}, {"fl", 0.0f}, {"c", 0.0f},
                                {"w", 1.0f}, {"m", 1.0f}})
        delay.set(id, v);
    RackRun run(delay);
    run.settle();
    const double w = 2.0 * M_PI * 440.0 / kRate;
    std::vector<float> sine(80000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(0.5 * std::sin(w * static_cast<double>(i)));
    run.run(30 * 1024, sine, {});
    delay.set("tl", timeKnob(502.75));
    run.run(16 * kBlock, sine, {});
    double worst = 0.0;
    for (size_t i = 29 * 1024; i + 1 < run.left.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(run.left[i + 1]) - 2.0 * run.left[i] + run.left[i - 1]));
    // The sine's own second difference is 0.5 w^2 = 0.0021, and the onset and end of the bend
    // (the read speed changes by 9 %) add a kink of about 0.09 * 0.5 w = 0.0026. A read
    // position that jumped by whole samples would give steps near 0.5 w = 0.029.
    EXPECT_LT(worst, 0.006);
    EXPECT_NEAR(delay.dsp().current(Dsp::kTimeLeft), 0.50275f * kRate, 1e-2f);
}

TEST(DualDelay, AudioThreadAllocatesNothing)
{
    DelayUnit delay;
    OVN::VLTR::TimeInfoBroadcaster broadcaster;
    RackRun run(delay, &broadcaster);
    run.left.reserve(400 * kBlock);
    run.right.reserve(400 * kBlock);
    std::vector<float> noise(400 * kBlock);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i) * static_cast<double>(i % 97)));
    OVN::DSP::TimeInfoRecord record;
    Dsp& dsp = delay.dsp();
    vt_test::AllocationScope scope;
    for (int b = 0; b < 400; ++b) {
        // Automation, tempo and switching as the audio thread sees them.
        dsp.setParamTimeLeft(static_cast<float>(b % 10) / 10.0f);
        dsp.setParamFeedbackRight(static_cast<float>(b % 7) / 7.0f);
        dsp.setParamCrossFeedback(0.3f);
        dsp.setParamSync(b % 50 < 25);
        dsp.setParamInputMute(b % 30 == 0);
        dsp.onTap(b % 40 == 0);
        record.tempo = 90.0f + static_cast<float>(b % 5);
        broadcaster.update(&record);
        if (b % 100 == 60)
            delay.unit->switchOff(true);
        if (b % 100 == 80)
            delay.unit->switchOn(true);
        run.block(noise, noise);
    }
    EXPECT_EQ(scope.allocations(), 0);
    for (float x : run.left)
        ASSERT_TRUE(std::isfinite(x));
}
