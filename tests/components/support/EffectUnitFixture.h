#pragma once
// Shared pieces of the drive and filter effect tests: a components database with the effect
// classes installed, a unit set up as the rack sets one up, a rack render through a process
// list on an audio thread of its own (counting heap calls there), and the bridge to the
// numpy reference script.

#include "components/drives/DriveComponents.h"
#include "components/filters/FilterComponents.h"
#include "engine/audio/ProcessList.h"
#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/comp/SignalRecord.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/parameters/ParameterBase.h"
#include "engine/registry/ComponentTypes.h"
#include "engine/registry/ExtraComponentsSwitch.h"
#include "tests/support/RealtimeCounters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace effect_test {

constexpr float kRate = 48000.0f;
constexpr int kBlock = OVN::VLTR::COMP::SignalRecord::kBlockFrames;

struct Registry {
    Registry()
    {
        OVN::VLTR::COMP::registerDriveComponents();
        OVN::VLTR::COMP::registerFilterComponents();
        OVN::VLTR::APP::setExtraComponentsSwitchOverride(false);
        OVN::VLTR::DB::registerComponentTypeTable(db);
        OVN::VLTR::APP::setExtraComponentsSwitchOverride(std::nullopt);
    }
    OVN::VLTR::DB::ComponentsDatabase db;
};

// A unit of the type as the rack sets one up: binding, parameters, activation, preparation
// at 48 kHz.
struct EffectUnit : Registry {
    explicit EffectUnit(int32_t typeId)
    {
        unit.reset(db.createComponent(typeId));
        unit->createAudioObject();
        binding()->createParameters();
        unit->activate();
        binding()->prepare(kRate, kBlock);
    }
    OVN::VLTR::COMP::ComponentAudioBase* binding() const { return unit->audio(); }
    OVN::VLTR::COMP::ParameterBase* parameter(const char* id) const
    {
        OVN::VLTR::COMP::ParameterBase* p = binding()->findParameter(id);
        EXPECT_NE(p, nullptr) << id;
        return p;
    }
    // The value text of the parameter at a normalised value.
    std::string text(const char* id, float normalized) const
    {
        std::string out;
        parameter(id)->displayFormatter()(normalized, out, unit.get());
        return out;
    }
    std::unique_ptr<OVN::VLTR::COMP::Component> unit;
};

struct Render {
    std::vector<float> left;
    std::vector<float> right;
    long allocations = 0;
};

// Runs the unit alone in a process list, switched on, on a thread of its own: left and right
// inputs (whole blocks), with `perBlock(block index)` called on that thread before each block
// (automation-style parameter writes). Counts the heap calls made on the audio thread.
template <class PerBlock>
Render renderInRack(EffectUnit& effect, const std::vector<float>& inLeft, const std::vector<float>& inRight,
                    PerBlock perBlock)
{
    std::array<std::vector<float>, 2> buffers{std::vector<float>(kBlock), std::vector<float>(kBlock)};
    OVN::VLTR::COMP::SignalRecord main;
    main.buffers = {buffers[0].data(), buffers[1].data()};
    OVN::VLTR::AUDIO::ProcessList list;
    list.build({effect.unit.get()}, nullptr, main);
    effect.unit->switchOn(false);
    const size_t blocks = inLeft.size() / kBlock;
    Render render;
    render.left.resize(blocks * kBlock);
    render.right.resize(blocks * kBlock);
    std::thread audio([&] {
        vt_test::RealtimeScope scope;
        for (size_t b = 0; b < blocks; ++b) {
            perBlock(b);
            const auto offset = static_cast<std::ptrdiff_t>(b * kBlock);
            std::copy_n(inLeft.begin() + offset, kBlock, main.buffers[0]);
            std::copy_n(inRight.begin() + offset, kBlock, main.buffers[1]);
            list.runAudio(kBlock);
            list.runControl();
            std::copy_n(main.buffers[0], kBlock, render.left.begin() + offset);
            std::copy_n(main.buffers[1], kBlock, render.right.begin() + offset);
        }
        render.allocations = scope.allocations();
    });
    audio.join();
    list.clearAudioStartedMarks();
    list.clear();
    return render;
}

inline std::string runCommand(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    return out;
}

template <class T>
std::string writeRaw(const std::string& name, const std::vector<T>& values)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(T)));
    return path;
}

// Runs the reference script with the arguments; its numbers.
inline std::vector<double> reference(const std::string& arguments)
{
    const std::string out = runCommand(std::string(VT_PYTHON) + " " + VT_SOURCE_DIR
                                       + "/tests/components/tools/drive_reference.py " + arguments);
    std::vector<double> numbers;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t used = 0;
        try {
            numbers.push_back(std::stod(out.substr(pos), &used));
        } catch (...) {
            break;
        }
        pos += used;
    }
    return numbers;
}

} // namespace effect_test
