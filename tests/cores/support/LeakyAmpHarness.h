#pragma once
// Test harness of the leaky-state amp cores: a core as its adapter leaves it, rendering of
// test signals, the numpy reference run, and a rack unit that carries a core behind the
// effect adapter with one indexed parameter per core parameter.

#include "tests/support/AllocationCounter.h"

#include "engine/audio/ProcessList.h"
#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudio.h"
#include "engine/comp/SignalRecord.h"
#include "engine/dsp/IDSPCoreToEffectBaseAdapter.h"
#include "engine/parameters/EffectValueChangeAdaptorIdx.h"
#include "engine/parameters/IdentityValueConverter.h"
#include "engine/parameters/Parameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace vt_test::leaky {

// Initialised, parameters reset (jump mode), prepared and reset, as the adapter leaves it.
// configure runs right after construction (the alternative voicing).
template <class Core>
struct Amp {
    explicit Amp(float rate = 88200.0f, int32_t block = 128, const std::function<void(Core&)>& configure = {})
        : block(block)
    {
        if (configure)
            configure(*core);
        core->init();
        core->resetParameters();
        core->setSampleRate(rate, block);
        core->reset();
        in.assign(2, std::vector<float>(static_cast<size_t>(block), 0.0f));
        out.assign(2, std::vector<float>(static_cast<size_t>(block), 0.0f));
    }
    void run(const float* x, int32_t frames)
    {
        std::copy(x, x + frames, in[0].begin());
        std::copy(x, x + frames, in[1].begin());
        const float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        core->process(inputs, outputs, frames);
        core->updateParameters();
    }
    std::vector<float> render(const std::vector<float>& x)
    {
        std::vector<float> y;
        for (size_t at = 0; at < x.size(); at += static_cast<size_t>(block)) {
            const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), x.size() - at));
            run(x.data() + at, n);
            EXPECT_EQ(out[0], out[1]);
            y.insert(y.end(), out[0].begin(), out[0].begin() + n);
        }
        return y;
    }
    std::unique_ptr<Core> core = std::make_unique<Core>();
    int32_t block;
    std::vector<std::vector<float>> in, out;
};

inline std::vector<float> sine(double hz, double rate, size_t n, double amplitude)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
    return x;
}

inline void writeFloats(const std::filesystem::path& file, const float* data, size_t count)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count * sizeof(float)));
}

inline std::vector<double> readDoubles(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::vector<double> values(static_cast<size_t>(in.tellg()) / sizeof(double));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(double)));
    return values;
}

struct ReferenceCase {
    std::string model;
    float rate;
    std::vector<float> values;
    std::vector<float> input;
    std::vector<float> output; // the core's
};

// Runs tests/cores/tools/leaky_amps_reference.py on the cases (one weight set for all) and
// compares: the largest difference below tolerance x the reference's peak.
inline void expectMatchesReference(const std::vector<ReferenceCase>& cases, const std::vector<float>& weights,
                                   double tolerance)
{
    const std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) / ("leaky_amps_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    writeFloats(dir / "weights.bin", weights.data(), weights.size());
    for (size_t n = 0; n < cases.size(); ++n) {
        const ReferenceCase& c = cases[n];
        writeFloats(dir / ("case_" + std::to_string(n) + "_in.bin"), c.input.data(), c.input.size());
        std::ofstream text(dir / ("case_" + std::to_string(n) + ".txt"));
        text.precision(9);
        text << "model " << c.model << "\nrate " << c.rate << "\n";
        for (size_t i = 0; i < c.values.size(); ++i)
            text << i << " " << c.values[i] << "\n";
    }
    const std::string command = std::string("OPENBLAS_NUM_THREADS=1 ") + VT_PYTHON + " " + VT_SOURCE_DIR +
                                "/tests/cores/tools/leaky_amps_reference.py " + dir.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (size_t n = 0; n < cases.size(); ++n) {
        const std::vector<double> ref = readDoubles(dir / ("case_" + std::to_string(n) + "_out.bin"));
        ASSERT_EQ(ref.size(), cases[n].output.size()) << n;
        double peak = 0.0, error = 0.0;
        for (size_t i = 0; i < ref.size(); ++i) {
            peak = std::max(peak, std::fabs(ref[i]));
            error = std::max(error, std::fabs(ref[i] - cases[n].output[i]));
        }
        EXPECT_GT(peak, 0.01) << "case " << n;
        EXPECT_LT(error, tolerance * peak) << "case " << n << " peak " << peak << " error " << error;
    }
    std::filesystem::remove_all(dir);
}

// ---- a core in the rack ----

template <class Core>
class Effect : public OVN::DSP::IDSPCoreToEffectBaseAdapter<Core> {
public:
    void setParameter(int index, float value) { this->core().setParameter(index, value); }
};

template <class Core>
class Binding : public OVN::VLTR::COMP::ComponentAudio<Effect<Core>> {
public:
    using IndexAdaptor =
        OVN::VLTR::COMP::EffectValueChangeAdaptorIdx<Effect<Core>, OVN::VLTR::COMP::IdentityValueConverter>;
    void createParameters() override
    {
        OVN::VLTR::COMP::ComponentAudioBase::createParameters();
        for (int32_t i = 0; i < Core::kParameterCount; ++i)
            parameters.push_back(this->addFloatParameter(new IndexAdaptor(&Effect<Core>::setParameter, i),
                                                         "P" + std::to_string(i), "p" + std::to_string(i), nullptr,
                                                         true, true));
    }
    OVN::VLTR::COMP::ProcessFunction processFunction() override { return &process; }
    OVN::VLTR::COMP::ControlFunction controlFunction() override { return &control; }
    static void process(void* effect, int32_t frames, const OVN::VLTR::COMP::SignalRecord& record)
    {
        Effect<Core>::processInPlace(*static_cast<Effect<Core>*>(effect), frames, record.buffers.data());
    }
    static void control(void* effect) { Effect<Core>::controlInPlace(*static_cast<Effect<Core>*>(effect)); }

    std::vector<OVN::VLTR::COMP::Parameter<float>*> parameters;
};

template <class Core>
class Unit : public OVN::VLTR::COMP::Component {
public:
    int32_t typeId() const override { return 990002; }
    OVN::VLTR::COMP::ComponentAudioBase* createAudio() override { return new Binding<Core>; }
    Binding<Core>& binding() { return *static_cast<Binding<Core>*>(audio()); }
    Effect<Core>& effect() { return binding().dsp(); }
};

// The unit alone in a process list at 44.1 kHz, switched on, with a sine through it and a
// parameter change midway; no allocation on the audio path. Returns the peak output.
template <class Core>
float runInRack(int32_t parameter, float value)
{
    constexpr int32_t kBlock = OVN::VLTR::COMP::SignalRecord::kBlockFrames;
    Unit<Core> unit;
    unit.createAudioObject();
    unit.audio()->createParameters();
    unit.activate();
    unit.binding().prepare(44100.0f, kBlock);
    unit.binding().resetParametersToDefaults();
    EXPECT_EQ(unit.effect().core().internalRate(), 88200.0f);
    std::vector<float> buffers[2];
    for (auto& b : buffers)
        b.assign(kBlock, 0.0f);
    OVN::VLTR::COMP::SignalRecord main;
    main.buffers = {buffers[0].data(), buffers[1].data()};
    OVN::VLTR::AUDIO::ProcessList list;
    list.build({&unit}, nullptr, main);
    unit.switchOn(true);
    double t = 0.0;
    float peak = 0.0f;
    long allocations = -1;
    {
        vt_test::AllocationScope scope;
        for (int b = 0; b < 600; ++b) {
            if (b == 300)
                unit.binding().parameters[static_cast<size_t>(parameter)]->setValue(value);
            for (int i = 0; i < kBlock; ++i, t += 1.0) {
                const auto x = static_cast<float>(0.3 * std::sin(2.0 * M_PI * 220.0 * t / 44100.0));
                buffers[0][static_cast<size_t>(i)] = x;
                buffers[1][static_cast<size_t>(i)] = x;
            }
            list.runAudio(kBlock);
            list.runControl();
            for (int i = 0; i < kBlock; ++i) {
                EXPECT_TRUE(std::isfinite(buffers[0][static_cast<size_t>(i)]));
                if (b > 100)
                    peak = std::max(peak, std::fabs(buffers[0][static_cast<size_t>(i)]));
            }
        }
        allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_FLOAT_EQ(unit.effect().core().value(parameter), value) << "smoothed to the new value";
    list.clearAudioStartedMarks();
    list.clear();
    return peak;
}

// Long runs at 44.1, 48 and 96 kHz with parameter changes, loud input then silence: finite,
// no subnormal output, no allocation.
template <class Core>
void expectStableAtUsualRates(const std::function<void(Core&)>& configure = {})
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        Amp<Core> amp(rate, 256, configure);
        const std::vector<float> silence(256, 0.0f);
        amp.core->resumeSmoothing();
        const std::vector<float> loud = sine(82.0, rate, 256, 1.0);
        const int blocks = static_cast<int>(6.0f * rate / 256.0f);
        long allocations = -1;
        {
            vt_test::AllocationScope scope;
            for (int b = 0; b < blocks; ++b) {
                if (b % 101 == 0)
                    for (int32_t i = 0; i < Core::kParameterCount; ++i)
                        amp.core->setParameter(i, static_cast<float>((b / 101 + i) % 5) / 4.0f);
                amp.run(b > blocks / 2 ? silence.data() : loud.data(), 256);
                for (float y : amp.out[0]) {
                    ASSERT_TRUE(std::isfinite(y)) << rate << " " << b;
                    ASSERT_FALSE(y != 0.0f && std::fpclassify(y) == FP_SUBNORMAL) << rate << " " << b;
                }
            }
            allocations = scope.allocations();
        }
        EXPECT_EQ(allocations, 0) << rate;
    }
}

} // namespace vt_test::leaky
