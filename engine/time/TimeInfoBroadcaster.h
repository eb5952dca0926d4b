#pragma once
// Distributes tempo, song position and the transport record of each host block to the
// effects of one plug-in instance. Listeners are added and removed on the user-interface
// thread (waiting for each list's lock); update and resendTempo run on the audio thread and
// only try each lock, skipping a list that is busy, so the audio thread never waits.
// Listeners are not owned; they must not add or remove listeners from inside a call.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace OVN::DSP {
class TimeInfoListener;
struct TimeInfoRecord;
} // namespace OVN::DSP

namespace OVN::VLTR {

class TimeInfoBroadcaster {
public:
    TimeInfoBroadcaster() = default;
    TimeInfoBroadcaster(const TimeInfoBroadcaster&) = delete;
    TimeInfoBroadcaster& operator=(const TimeInfoBroadcaster&) = delete;

    // Tells the listener the current state of each kind it wants at once, then lists it.
    // A listener may be listed more than once.
    void addListener(OVN::DSP::TimeInfoListener* listener);
    // Removes every entry of the listener from the lists of the kinds it wants.
    void removeListener(OVN::DSP::TimeInfoListener* listener);

    // Once per host block before processing. A null record is ignored.
    void update(const OVN::DSP::TimeInfoRecord* record);
    // Sends the stored tempo to the tempo listeners again.
    void resendTempo();
    // Replaces the stored tempo (the metronome's own tempo while it keeps the time); the next
    // resendTempo sends it.
    void setTempo(double tempo) { m_tempo.store(tempo, std::memory_order_relaxed); }

    double tempo() const { return m_tempo.load(std::memory_order_relaxed); }
    double songPosition() const { return m_songPosition.load(std::memory_order_relaxed); }
    bool isPlaying() const { return m_playing.load(std::memory_order_relaxed); }

private:
    using ListenerList = std::vector<OVN::DSP::TimeInfoListener*>;

    ListenerList m_tempoListeners;
    ListenerList m_positionListeners;
    ListenerList m_transportListeners;
    std::mutex m_tempoMutex;
    std::mutex m_positionMutex;
    std::mutex m_transportMutex;
    // Written by update on the audio thread, read by addListener on the user-interface
    // thread: atomics, so a listener added during a broadcast sees whole values.
    std::atomic<double> m_tempo{120.0};
    std::atomic<double> m_songPosition{0.0};
    std::atomic<bool> m_playing{false};
    std::atomic<const OVN::DSP::TimeInfoRecord*> m_currentRecord{nullptr};
};

} // namespace OVN::VLTR
