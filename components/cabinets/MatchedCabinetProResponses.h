#pragma once
// The impulse-response side of the matched cabinet pro's DSP: the two hand-over slots that
// take a cabinet response and a room response from the thread that read the files, their
// conversion to the rate the convolution runs at, and the blend of the two converted
// responses into the response to convolve. Hand-over runs on the thread that applies the
// cabinet parameters (user-interface thread), conversion there or on the preparing thread,
// rendering on the rack's background worker. None of it runs on the audio thread.

#include "dsp/resampler/Resampler.h"
#include "engine/ab/AudioBlock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace OVN::DSP {

class MatchedCabinetProResponses {
public:
    // Level factors of the two responses once a pair has been handed over: -18 dB for the
    // cabinet, -27 dB for the room (the generated and recorded responses are hot).
    static constexpr float kCabinetLevel = 0.12589254f;
    static constexpr float kRoomLevel = 0.04466836f;
    // Stereo layout code of the two-channel blocks.
    static constexpr uint32_t kStereoLayout = 2;
    static constexpr int32_t kSlotCount = 2;

    enum class HandOver {
        Taken,    // a slot holds the pair now
        Deferred, // both slots were busy: the pair is kept and goes in when a slot frees
    };

    // Six blocks of two channels and one frame, stereo layout: the placeholders that
    // handing over and converting reallocate.
    MatchedCabinetProResponses();
    MatchedCabinetProResponses(const MatchedCabinetProResponses&) = delete;
    MatchedCabinetProResponses& operator=(const MatchedCabinetProResponses&) = delete;

    // Copies the pair into a free slot (two channels each; a mono response plays on both
    // sides) and marks it as holding new data. When both slots are busy the pair is kept
    // instead and handed over as soon as a slot frees, so the newest pair always arrives.
    HandOver handOver(const AB::AudioBlock& cabinet, float cabinetRate, const AB::AudioBlock& room, float roomRate);
    // After a rate change: the converted pair no longer matches; the newest slot that was
    // handed over is marked to be converted again. False when no pair was handed over yet.
    bool invalidateForRate();
    // Converts the newest slot with new data to targetRate (at most once per hand-over).
    // Without new data only the common length is recomputed. True when a pair was converted.
    bool convert(float targetRate);
    // The blend for cross-fade x into out, sized to the common length with every channel
    // cleared: cabinet at (x <= 0.5 ? 1 : 2 (1 - x)) times its level, room at x times its
    // level. Answers the rate of the converted pair (1 before the first conversion, with
    // length 0). Out offers channelCount(), channel(c) and resize(frames).
    template <class Out>
    float render(Out& out, float crossfade)
    {
        std::lock_guard lock(m_convertedMutex);
        out.resize(m_convertedLength);
        float* channels[2] = {nullptr, nullptr};
        const auto count = static_cast<uint32_t>(std::min<int64_t>(out.channelCount(), 2));
        for (uint32_t c = 0; c < count; ++c)
            channels[c] = out.channel(static_cast<int32_t>(c));
        blend(channels, count, crossfade);
        return m_responseRate;
    }
    // Frees the converter's tables.
    void release();

    float cabinetWeight(float crossfade) const;
    float roomWeight(float crossfade) const;

    bool hasResponses() const { return m_hasResponses.load(std::memory_order_acquire); }
    bool isConverted() const { return m_converted.load(std::memory_order_acquire); }
    bool hasDeferred() const { return m_deferredWaiting.load(std::memory_order_acquire); }
    int32_t convertedLength() const;
    float responseRate() const;
    float cabinetRate() const { return m_cabinetRate.load(std::memory_order_acquire); }
    float roomRate() const { return m_roomRate.load(std::memory_order_acquire); }
    float cabinetLevel() const { return m_cabinetLevel.load(std::memory_order_acquire); }
    float roomLevel() const { return m_roomLevel.load(std::memory_order_acquire); }
    bool isSlotBusy(int32_t slot) const { return m_slots[slot].busy.load(std::memory_order_acquire); }
    bool isSlotPending(int32_t slot) const { return m_slots[slot].pending.load(std::memory_order_acquire); }
    // The blocks, for inspection on the owner's thread.
    const AB::AudioBlock& slotCabinet(int32_t slot) const { return m_slots[slot].cabinet; }
    const AB::AudioBlock& slotRoom(int32_t slot) const { return m_slots[slot].room; }
    const AB::AudioBlock& convertedCabinet() const { return m_convertedCabinet; }
    const AB::AudioBlock& convertedRoom() const { return m_convertedRoom; }

private:
    struct Slot {
        AB::AudioBlock cabinet;
        AB::AudioBlock room;
        float cabinetRate = 0.0f;
        float roomRate = 0.0f;
        std::atomic<bool> busy{false};
        std::atomic<bool> pending{false};
        // Order of the hand-overs: conversion takes the newest pending slot.
        std::atomic<uint64_t> sequence{0};
    };

    bool claim(Slot& slot) const;
    void fill(Slot& slot, const AB::AudioBlock& cabinet, float cabinetRate, const AB::AudioBlock& room, float roomRate);
    // Hands the kept pair over when a slot is free; true when it went in.
    bool retryDeferred();
    // Writes the blend into the first `channels` channels of out (common length, lock held).
    void blend(float* const* out, uint32_t channels, float crossfade) const;
    // Resamples one response into target; the converted length.
    uint32_t convertOne(const AB::AudioBlock& source, float sourceRate, float targetRate, AB::AudioBlock& target);

    std::array<Slot, kSlotCount> m_slots;
    std::atomic<uint64_t> m_nextSequence{1};
    std::atomic<float> m_cabinetRate{0.0f};
    std::atomic<float> m_roomRate{0.0f};
    std::atomic<float> m_cabinetLevel{1.0f};
    std::atomic<float> m_roomLevel{1.0f};
    std::atomic<bool> m_hasResponses{false};
    std::atomic<bool> m_converted{false};

    // The pair that met two busy slots, waiting for one to free.
    std::mutex m_deferredMutex;
    AB::AudioBlock m_deferredCabinet;
    AB::AudioBlock m_deferredRoom;
    float m_deferredCabinetRate = 0.0f;
    float m_deferredRoomRate = 0.0f;
    std::atomic<bool> m_deferredWaiting{false};

    // Conversion writes the converted pair while the worker may be rendering from it.
    mutable std::mutex m_convertedMutex;
    Resampler m_resampler;
    AB::AudioBlock m_convertedCabinet;
    AB::AudioBlock m_convertedRoom;
    int32_t m_convertedLength = 0;
    float m_responseRate = 1.0f;
};

} // namespace OVN::DSP
