#pragma once
// The engine of every unit that filters its signal with an impulse response: two zero-latency
// convolvers, one active and one standby. A derived class says what to convolve with
// (buildImpulseResponse); the background worker builds and resamples it and loads it into the
// standby, and the audio thread warms the standby up and cross-fades to it, so that a change
// never clicks and the audio thread never waits. It also carries the output volume with its
// level learning and the wet/dry gains of the reverbs.
//
// Threads: setters, requests, cancel and the life-cycle hooks on the user-interface thread;
// updateImpulseResponse on the rack's background worker; process and processControl (in the
// derived engines) on the audio thread, which never locks or waits. The standby convolver is
// owned by one side at a time through one atomic state (idle, loading, in use).

#include "components/cabinets/ResponseBlock.h"
#include "dsp/convolution/Convolver.h"
#include "dsp/resampler/Resampler.h"
#include "engine/dsp/EffectBase.h"
#include "sys/thread/AutoResetEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace OVN::VLTR::DB {
class Rack;
}

namespace OVN::DSP {

class ConvolutionBase : public EffectBase {
public:
    // Who holds the standby convolver.
    enum StandbyState : int32_t { kStandbyIdle = 0, kStandbyLoading = 1, kStandbyInUse = 2 };
    // Fades last this long.
    static constexpr double kFadeSeconds = 0.02;
    // The volume-learning window and the level it aims at (-6 dB full scale).
    static constexpr double kLearnSeconds = 5.0;
    static constexpr float kLearnCeiling = 0.5011872f;
    static constexpr float kWetScale = 0.2818f;
    // The worker waits for the audio thread to end a hand-over in slices of this length, and
    // gives up (asking to be called again) after the limit: audio may have stopped.
    static constexpr std::chrono::milliseconds kHandOverWaitSlice{5};
    static constexpr std::chrono::milliseconds kHandOverWaitLimit{60};

    ConvolutionBase(float minimumDb, float maximumDb, bool rebuildAfterPrepare);
    ~ConvolutionBase() override;

    // ---- impulse responses ----
    // Any thread: asks for a new impulse response (built on the worker, or at once in test
    // automation mode, whose result is returned). False otherwise.
    bool requestImpulseResponseUpdate();
    // Background worker: builds and loads the pending response; true asks to be called again.
    bool updateImpulseResponse();
    // User-interface thread, when the unit leaves the rack: ends any hand-over in flight.
    void cancelImpulseResponseHandOver();

    // ---- volume ----
    void setParamVolume(float normalised);
    float getVolume() const { return m_volume.load(std::memory_order_relaxed); }
    void learnVolume(bool on);
    bool isLearningVolume() const { return m_learning.load(std::memory_order_acquire); }
    void setParamStereo(bool stereo);
    bool isStereo() const { return m_stereo.load(std::memory_order_relaxed); }

    // ---- reverb side ----
    void setParamWet(float x);
    void setParamDry(float x);
    void setParamDryWet(float x);
    void setTempo(double bpm) override;

    // ---- binding side ----
    void setRackDatabase(OVN::VLTR::DB::Rack* rack) { m_rackDatabase.store(rack, std::memory_order_release); }
    OVN::VLTR::DB::Rack* rackDatabase() const { return m_rackDatabase.load(std::memory_order_acquire); }
    void setWaitAllowed(bool allowed) { m_waitAllowed.store(allowed); }
    bool isWaitAllowed() const { return m_waitAllowed.load(); }

    // ---- state, for the panels and tests ----
    bool isUpdatePending() const { return m_updatePending.load(); }
    bool isHandOverPending() const { return m_handOverPending.load(); }
    bool isCrossFadeRunning() const { return m_crossFadeRunning.load(); }
    int32_t standbyState() const { return m_standbyState.load(); }
    int32_t rampBlocks() const { return m_rampBlocks; }
    float processingRate() const { return m_processingRate.load(); }
    float learnGain() const { return m_learnGain.load(std::memory_order_relaxed); }
    float volumeGain() const { return m_volumeGain.value; }
    float minimumDb() const { return m_minimumDb; }
    float maximumDb() const { return m_maximumDb; }
    bool activeStereo() const { return m_activeStereo.load(); }
    // The number of hand-overs completed (swaps of active and standby) since construction.
    uint32_t handOverCount() const { return m_handOverCount.load(); }

    // The per-sample ramp of a gain: the value at sample i of the block is value + i x step.
    // Kept as one value and a per-sample step, which is what four lanes n..n+3 stepping by 4
    // steps hold, and continues exactly after blocks whose length is not a multiple of 4.
    struct Ramp {
        float value = 0.0f;
        float step = 0.0f;
        int32_t blocksLeft = 0;
        float at(int32_t i) const { return value + static_cast<float>(i) * step; }
        void advance(int32_t frames) { value += static_cast<float>(frames) * step; }
        void jump(float v) { value = v; step = 0.0f; blocksLeft = 0; }
    };

protected:
    // Sizes out, fills it and says its rate (0: nothing can be loaded yet) and whether left
    // and right differ. Background worker (or the requesting thread in test automation mode).
    virtual void buildImpulseResponse(ResponseBlock& out, int32_t& sampleRate, bool& stereo) = 0;

    bool init() override;
    void release() override;
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t factor) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

    // ---- audio thread, for the derived engines ----
    // Ramp update of the control pass: volume, wet, dry and the on/off gain.
    void updateRamps();
    // The hand-over steps of the control pass once the warm-up state is known.
    void advanceHandOver(bool inputFadeRunning);
    // Takes a switch that asked for the on/off gain to jump.
    void takeOnOffJump();
    bool onOffActive() const
    {
        return m_onOffFadeStart.load(std::memory_order_acquire) || m_onOffFadeRunning;
    }
    // Volume learning over a processed block (after the air stage, before the volume gain).
    void measureLearning(float* const* out, int32_t frames);
    // Locks the standby for the audio thread; false while the worker writes it.
    bool acquireStandbyForAudio()
    {
        int32_t idle = kStandbyIdle;
        return m_standbyState.compare_exchange_strong(idle, kStandbyInUse, std::memory_order_acquire);
    }
    void releaseStandbyFromAudio() { m_standbyState.store(kStandbyIdle, std::memory_order_release); }

    Convolver* active() const { return m_active.load(std::memory_order_acquire); }
    Convolver* standby() const { return m_standby.load(std::memory_order_acquire); }

    int32_t m_processingFactor = 1;
    std::atomic<bool> m_listenerUpdateDue{false};
    float* m_scratch = nullptr;  // mono, standby out L/R, dry L/R
    int32_t m_scratchFrames = 0;
    std::atomic<float> m_processingRate{1.0f};
    // Set once prepare has sized everything; the worker builds nothing before.
    std::atomic<bool> m_prepared{false};
    int32_t m_rampBlocks = 1;
    float m_rampStep = 1.0f;

    Ramp m_volumeGain;
    Ramp m_wetGainRamp;
    Ramp m_dryGainRamp;
    Ramp m_onOffGain;
    Ramp m_crossFade;
    bool m_onOffFadeRunning = false;
    int32_t m_crossFadeBlocksLeft = 0;
    int32_t m_crossFadeBlocks = 1;
    // Per-sample step of the response cross-fade (1 / (block x cross-fade blocks)); derived
    // engines that fade longer than the other fades set it with m_crossFadeBlocks.
    float m_crossFadeStep = 1.0f;

    std::atomic<bool> m_handOverPending{false};
    std::atomic<bool> m_crossFadeRunning{false};

private:
    // A gain target written by the user-interface thread and published to the audio thread:
    // the value first, then the flag with release; the audio thread takes the flag with
    // acquire before it reads the value.
    struct PublishedTarget {
        std::atomic<float> value{0.0f};
        std::atomic<bool> changed{false};
        void publish(float v)
        {
            value.store(v, std::memory_order_relaxed);
            changed.store(true, std::memory_order_release);
        }
    };
    // One step of the ramp update for a published target.
    void updateRamp(Ramp& ramp, PublishedTarget& target);
    void endLearning();
    void swapActiveAndStandby();
    bool isTestAutomation() const;
    bool isQuitting() const;
    void wakeWorker();
    // Waits (timed, re-checking) for the audio thread to end the hand-over in flight.
    // 1: go on and load, 0: give up (stays pending), -1: call again later.
    int waitForHandOver();
    // True when the data built for this request (or for a later one) is already loaded.
    bool isLoaded(uint32_t request) const;
    // Ends a pass for the data of this request; true when a newer request keeps it pending.
    bool finishUpdate(uint32_t request);

    std::atomic<OVN::VLTR::DB::Rack*> m_rackDatabase{nullptr};
    sys::thread::AutoResetEvent m_handOverEvent;
    std::mutex m_loadMutex;
    std::atomic<bool> m_updatePending{false};
    // Counts requests, so that a request that arrives during a build is never lost.
    std::atomic<uint32_t> m_requestCount{0};
    // The request whose data the last load put into the standby (then the active convolver),
    // so that the same data is never loaded and handed over twice.
    std::atomic<uint32_t> m_loadedRequest{~0u};
    std::atomic<int32_t> m_standbyState{kStandbyIdle};
    std::mutex m_resamplerMutex;
    Resampler m_resampler;
    std::unique_ptr<Convolver> m_convolverA;
    std::unique_ptr<Convolver> m_convolverB;
    std::atomic<Convolver*> m_active{nullptr};
    std::atomic<Convolver*> m_standby{nullptr};
    std::atomic<bool> m_activeStereo{false};
    std::atomic<bool> m_standbyStereo{false};

    const float m_minimumDb;
    const float m_maximumDb;
    std::atomic<bool> m_stereo{false};
    std::atomic<float> m_volume{0.0f};
    std::atomic<float> m_learnGain{0.0f};
    PublishedTarget m_volumeTarget;
    PublishedTarget m_wetTarget;
    PublishedTarget m_dryTarget;
    std::atomic<int32_t> m_learnSamplesLeft{0};
    int32_t m_learnWindow = 0;
    std::atomic<bool> m_learning{false};
    std::atomic<bool> m_switchedOff{false};
    std::atomic<bool> m_dryMuted{false};
    std::atomic<bool> m_wetMuted{false};
    std::atomic<float> m_wetGain{0.5f};
    std::atomic<float> m_dryGain{0.5f};

    std::atomic<bool> m_restartRequested{false};
    std::atomic<bool> m_switchingOff{true};
    std::atomic<bool> m_onOffFadeStart{false};
    // The switch asked the on/off gain to jump to 0 or 1 (-1: no jump asked).
    std::atomic<int32_t> m_onOffJump{-1};
    std::atomic<double> m_tempo{-1.0};
    std::atomic<bool> m_waitAllowed{false};
    std::atomic<uint32_t> m_handOverCount{0};
    bool m_tempoDependent = false;
    const bool m_rebuildAfterPrepare;
};

} // namespace OVN::DSP
