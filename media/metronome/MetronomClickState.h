#pragma once
// What the metronome's DSP object reaches through its owner: the two decoded click samples,
// their files, the rate they were decoded at, the tap detector, the unit's visible flag and the
// mutex that guards the samples (loaders lock and wait, the audio thread only try-locks).
// Owned by the metronome's audio binding.

#include "engine/ab/AudioBlock.h"
#include "dsp/tempo/TempoTap.h"

#include <atomic>
#include <filesystem>
#include <mutex>

namespace OVN::VLTR::COMP {

struct MetronomClickState {
    static constexpr double kMinimumTapTempo = 20.0;

    AB::AudioBlock firstClick;
    AB::AudioBlock secondClick;
    std::filesystem::path firstClickPath;
    std::filesystem::path secondClickPath;
    float decodedRate = 0.0f;
    std::atomic<bool> sampleLoaded{false};
    std::mutex sampleMutex;
    DSP::TempoTap tempoTap{kMinimumTapTempo};
    // The unit's visible flag: a hidden metronome keeps counting but adds nothing.
    std::atomic<bool> visible{true};
};

} // namespace OVN::VLTR::COMP
