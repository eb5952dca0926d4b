#pragma once
// The default rack, run offline: the input/output unit around a chain of an amplifier and the
// cabinet unit the amplifier asks for behind it, processed in internal blocks as the audio
// rack does (input stage, the chain's process list, output stage, then the control passes).
// Set up and run on one thread; nothing here is shared.

#include "engine/audio/ProcessList.h"
#include "engine/comp/SignalRecord.h"
#include "engine/database/ComponentsDatabase.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace OVN::VLTR::COMP {
class Component;
class InOutProcessorCompAU;
} // namespace OVN::VLTR::COMP

namespace vt_render {

class OfflineRack {
public:
    static constexpr int32_t kBlock = OVN::VLTR::COMP::SignalRecord::kBlockFrames;
    // Response builds that settle may run (a build asks again while newer requests arrive).
    static constexpr int kSettlePasses = 16;

    // Registers every unit type, creates the units for amplifierType and prepares them at
    // sampleRate. The cabinet responses are looked up below contentFolder.
    OfflineRack(float sampleRate, int32_t amplifierType, const std::filesystem::path& contentFolder);
    ~OfflineRack();
    OfflineRack(const OfflineRack&) = delete;
    OfflineRack& operator=(const OfflineRack&) = delete;

    // Type names of the chain, in signal order ("AC Box -> Matched Cabinet Pro").
    std::string chainDescription() const;
    // True when a unit that processes audio follows the amplifier.
    bool hasCabinet() const;
    // Lets the cabinet's impulse-response loads finish before the audio starts.
    void settle();
    // One internal block: left and right in, left and right out (kBlock frames each).
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int32_t frames);

private:
    void prepareUnit(OVN::VLTR::COMP::Component* unit);

    float m_sampleRate;
    OVN::VLTR::DB::ComponentsDatabase m_database;
    std::unique_ptr<OVN::VLTR::COMP::Component> m_inOut;
    std::unique_ptr<OVN::VLTR::COMP::Component> m_amplifier;
    std::unique_ptr<OVN::VLTR::COMP::Component> m_cabinet;
    OVN::VLTR::COMP::InOutProcessorCompAU* m_inOutAudio = nullptr;
    std::array<std::array<float, kBlock>, 6> m_busMemory{};
    OVN::VLTR::COMP::SignalRecord m_mainBus;
    OVN::VLTR::COMP::SignalRecord m_mixBus;
    OVN::VLTR::COMP::SignalRecord m_sideChainBus;
    OVN::VLTR::AUDIO::ProcessList m_chain;
};

} // namespace vt_render
