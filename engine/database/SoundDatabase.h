#pragma once
// The sound database's document-changed mark as the rack units use it: edits of views,
// automation settings and parameters mark the current sound as modified. The mark is set
// on the user-interface thread and, through parameter changes, on the audio thread.

#include "engine/database/DatabaseOwner.h"

#include <atomic>

namespace OVN::VLTR::DB {

class SoundDatabase : public DatabaseOwner {
public:
    SoundDatabase() = default;
    ~SoundDatabase() override = default;

    bool isModified() const { return m_modified.load(std::memory_order_acquire); }
    // Sets the mark; a set mark stays as it is.
    void markModified()
    {
        if (!m_modified.load(std::memory_order_relaxed))
            m_modified.store(true, std::memory_order_release);
    }
    void clearModified() { m_modified.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_modified{false};
};

} // namespace OVN::VLTR::DB
