#pragma once
// The blocking and fading layer shared by every stage of a media pipeline. The control thread
// changes a pipeline inside a blocked section (fade out, wait a bounded time, lock, change,
// fade in); the audio thread only try-locks and plays silence while the pipeline is busy;
// worker threads lock and wait. The fade fields are atomics written by both sides.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace OVN::AB {
class AudioBlock;
}

namespace ovn::vellatone::media {

class FadingBlocker {
public:
    // The blocked section waits this long at a time, at most this often, for a fade-out.
    static constexpr int kFadeWaitMs = 10;
    static constexpr int kFadeWaits = 25;

    FadingBlocker() = default;
    virtual ~FadingBlocker() = default;
    FadingBlocker(const FadingBlocker&) = delete;
    FadingBlocker& operator=(const FadingBlocker&) = delete;

    // Control thread: runs `change` under the mutex, fading the output out before (only when
    // `pipelineOpen`) and in after. A fade-out that does not end in time does not stop it.
    template <class Change>
    auto runBlocked(bool pipelineOpen, Change&& change)
    {
        beginBlocked(pipelineOpen);
        std::lock_guard lock(m_mutex);
        struct FadeInOnExit {
            FadingBlocker* self;
            ~FadeInOnExit() { self->m_direction.store(+1); }
        } fadeIn{this};
        return change();
    }

    // Audio thread: multiplies the block by the running fade and advances it; see the
    // processor's use of it.
    void applyFade(OVN::AB::AudioBlock& block);

    // Zeroes every channel not already marked silent and marks it silent with peak 0.
    static void writeSilence(OVN::AB::AudioBlock& block);

    std::recursive_mutex& mutex() { return m_mutex; }
    // Gain change per frame of a fade; set by the owner.
    void setFadeStep(float step) { m_step.store(step); }
    float fadeStep() const { return m_step.load(); }
    float fadeGain() const { return m_gain; }
    bool fadeActive() const { return m_fadeActive.load(); }
    int32_t fadeDirection() const { return m_direction.load(); }

private:
    // Requests the fade-out and waits for it (bounded); then the direction is still.
    void beginBlocked(bool pipelineOpen);

    std::recursive_mutex m_mutex;
    std::atomic<bool> m_fadeActive{false};
    std::atomic<int32_t> m_direction{0}; // -1 fading out, 0 still, +1 fading in
    std::atomic<float> m_step{0.0f};
    float m_gain = 1.0f; // audio thread only
};

} // namespace ovn::vellatone::media
