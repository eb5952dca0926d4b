#pragma once
// The rack's input and output stage: the DSP object of the input/output unit. The audio rack
// calls its two audio passes for every internal block (readInput before the chain, writeOutput
// after it); the unit's parameters set its master volume, limiter switch and host bypass.

#include "engine/comp/SignalRecord.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace OVN::VLTR::COMP {
struct AudioSystemData;
}

namespace OVN::VLTR::AUDIO {

class InOutProcessor {
public:
    struct Peaks {
        float first = 0.0f;
        float second = 0.0f;
    };

    InOutProcessor() = default;
    InOutProcessor(const InOutProcessor&) = delete;
    InOutProcessor& operator=(const InOutProcessor&) = delete;

    // Called by the audio rack when it binds the unit: the rack's main, mix and side-chain
    // channel sets (two channels of one internal block each).
    void setChannelSets(const OVN::VLTR::COMP::SignalRecord& mainBus, const OVN::VLTR::COMP::SignalRecord& mixBus,
                        const OVN::VLTR::COMP::SignalRecord& sideChainBus);

    // Audio thread: the span's host input and side-chain input into the buses for n frames
    // from the span's current offset; the mix bus is cleared.
    void readInput(const OVN::VLTR::COMP::AudioSystemData& span, int32_t n) noexcept;
    // Audio thread: master gain and limiter on the main bus, delivered to the host outputs;
    // returns the peaks of the first two output channels.
    Peaks writeOutput(const OVN::VLTR::COMP::AudioSystemData& span, int32_t n) noexcept;

    // Any thread that sets the parameter.
    void setLimiterOnOff(bool on);
    void setVst3Bypass(bool on) { m_vst3Bypass.store(on, std::memory_order_relaxed); }
    bool isVst3Bypass() const { return m_vst3Bypass.load(std::memory_order_relaxed); }

private:
    const OVN::VLTR::COMP::SignalRecord* m_mainBus = nullptr;
    const OVN::VLTR::COMP::SignalRecord* m_mixBus = nullptr;
    const OVN::VLTR::COMP::SignalRecord* m_sideChainBus = nullptr;
    std::atomic<bool> m_vst3Bypass{false};
    std::atomic<bool> m_limiterOn{true};
};

} // namespace OVN::VLTR::AUDIO
