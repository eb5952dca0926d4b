#pragma once
// The audio rack: runs the current process list on the audio thread, one internal block of
// at most 128 frames at a time (process functions, then control functions), and lets the
// user-interface thread swap in a newly built list. The audio thread only tries the list's
// lock: while a swap holds it, the block is not processed and the caller outputs silence.
// The rack may own a background worker for units with background work.

#include "engine/audio/BackgroundWorker.h"
#include "engine/audio/ProcessList.h"
#include "engine/comp/SignalRecord.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace OVN::VLTR {
class TimeInfoBroadcaster;
}

namespace OVN::VLTR::COMP {
struct AudioSystemData;
}

namespace OVN::VLTR::AUDIO {

class Rack {
public:
    // Channels of the main signal pair.
    static constexpr int32_t kMainChannels = 2;

    explicit Rack(bool withBackgroundWorker);
    // Stops the worker and frees the current list without touching its units.
    ~Rack();
    Rack(const Rack&) = delete;
    Rack& operator=(const Rack&) = delete;

    // User-interface thread: builds a list from the units in rack order and swaps it in; the
    // list it replaces is dropped after the swap. broadcaster may be null.
    void rebuildProcessList(const std::vector<OVN::VLTR::COMP::Component*>& units,
                            OVN::VLTR::TimeInfoBroadcaster* broadcaster);
    // Empties the current list.
    void clearProcessList();

    // Audio thread: processes frames frames through the current list, 128 at a time. False
    // when the list was being swapped (nothing was processed).
    bool process(int32_t frames) noexcept;
    // Audio thread, once per span of a host block: the span's input runs through the list
    // in internal blocks of at most 128 frames and is written to the span's outputs; while a
    // swap holds the list, the span's outputs are silence.
    void process(OVN::VLTR::COMP::AudioSystemData& span) noexcept;

    // The buffers of the main pair (one internal block per channel), which the first unit
    // processes.
    const OVN::VLTR::COMP::SignalRecord& mainRecord() const { return m_mainRecord; }

    // Null when the rack has none.
    BackgroundWorker* backgroundWorker() { return m_worker.get(); }
    void wakeBackgroundWorker() noexcept
    {
        if (m_worker)
            m_worker->wake();
    }

private:
    void install(std::unique_ptr<ProcessList> list);

    std::array<std::array<float, OVN::VLTR::COMP::SignalRecord::kBlockFrames>, kMainChannels> m_main{};
    OVN::VLTR::COMP::SignalRecord m_mainRecord;
    std::mutex m_listMutex;
    std::unique_ptr<ProcessList> m_list;
    OVN::VLTR::TimeInfoBroadcaster* m_broadcaster = nullptr;
    std::unique_ptr<BackgroundWorker> m_worker;
};

} // namespace OVN::VLTR::AUDIO
