#pragma once
// A dynamics or equaliser unit as the rack sets one up (created by type id from a components
// database with every type registered, binding, parameters, activation, preparation, built-in
// defaults pushed to the effect), and a renderer that runs it alone in a process list, the
// compiled form of a rack chain, counting the allocations of the audio thread.

#include "components/dynamics/DynamicsComponents.h"
#include "components/eq/EqComponents.h"
#include "engine/audio/ProcessList.h"
#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/comp/SignalRecord.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/parameters/ParameterBase.h"
#include "engine/registry/ComponentTypes.h"
#include "engine/registry/ExtraComponentsSwitch.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vt_test {

constexpr int kEffectBlock = OVN::VLTR::COMP::SignalRecord::kBlockFrames;

struct EffectUnit {
    explicit EffectUnit(int32_t typeId, float rate = 88200.0f) : sampleRate(rate)
    {
        OVN::VLTR::COMP::registerDynamicsComponents();
        OVN::VLTR::COMP::registerEqComponents();
        OVN::VLTR::APP::setExtraComponentsSwitchOverride(false);
        OVN::VLTR::DB::registerComponentTypeTable(db);
        OVN::VLTR::APP::setExtraComponentsSwitchOverride(std::nullopt);
        unit.reset(db.createComponent(typeId));
        unit->createAudioObject();
        binding()->createParameters();
        unit->activate();
        binding()->prepare(rate, kEffectBlock);
        binding()->resetParametersToDefaults();
        binding()->applyModulation();
    }
    OVN::VLTR::COMP::ComponentAudioBase* binding() const { return unit->audio(); }
    OVN::VLTR::COMP::ParameterBase* parameter(const std::string& id) const
    {
        OVN::VLTR::COMP::ParameterBase* p = binding()->findParameter(id);
        EXPECT_NE(p, nullptr) << id;
        return p;
    }
    void set(const std::string& id, float value) const { parameter(id)->setValue(value); }
    std::string text(const std::string& id, float normalized) const
    {
        std::string out;
        parameter(id)->displayFormatter()(normalized, out, unit.get());
        return out;
    }

    float sampleRate;
    OVN::VLTR::DB::ComponentsDatabase db;
    std::unique_ptr<OVN::VLTR::COMP::Component> unit;
};

// Stereo signal, one vector per channel.
struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

// Runs the unit's process list over whole blocks of input (and of the side-chain input when
// given) on an audio thread of its own; beforeBlock(frame) runs on that thread before each
// block. allocations receives the audio thread's allocation count.
inline Stereo renderInRack(EffectUnit& effect, const Stereo& input, long& allocations, const Stereo* sideChain = nullptr,
                           const std::function<void(size_t)>& beforeBlock = {})
{
    using OVN::VLTR::COMP::SignalRecord;
    std::array<std::vector<float>, 4> buffers;
    for (auto& b : buffers)
        b.assign(kEffectBlock, 0.0f);
    SignalRecord main;
    main.buffers = {buffers[0].data(), buffers[1].data()};
    SignalRecord side;
    side.buffers = {buffers[2].data(), buffers[3].data()};
    OVN::VLTR::AUDIO::ProcessList list;
    list.build({effect.unit.get()}, nullptr, main, &side);
    const size_t frames = input.left.size() / kEffectBlock * kEffectBlock;
    Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
    std::thread audio([&] {
        AllocationScope scope;
        for (size_t pos = 0; pos < frames; pos += kEffectBlock) {
            if (beforeBlock)
                beforeBlock(pos);
            std::copy_n(input.left.begin() + static_cast<std::ptrdiff_t>(pos), kEffectBlock, main.buffers[0]);
            std::copy_n(input.right.begin() + static_cast<std::ptrdiff_t>(pos), kEffectBlock, main.buffers[1]);
            if (sideChain != nullptr) {
                std::copy_n(sideChain->left.begin() + static_cast<std::ptrdiff_t>(pos), kEffectBlock, side.buffers[0]);
                std::copy_n(sideChain->right.begin() + static_cast<std::ptrdiff_t>(pos), kEffectBlock, side.buffers[1]);
            }
            list.runAudio(kEffectBlock);
            list.runControl();
            std::copy_n(main.buffers[0], kEffectBlock, out.left.begin() + static_cast<std::ptrdiff_t>(pos));
            std::copy_n(main.buffers[1], kEffectBlock, out.right.begin() + static_cast<std::ptrdiff_t>(pos));
        }
        allocations = scope.allocations();
    });
    audio.join();
    list.clearAudioStartedMarks();
    list.clear();
    return out;
}

inline Stereo constant(size_t frames, float left, float right)
{
    return Stereo{std::vector<float>(frames, left), std::vector<float>(frames, right)};
}

} // namespace vt_test
