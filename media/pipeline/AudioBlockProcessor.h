#pragma once
// The top of a media pipeline, what its owner calls: opening and closing inside blocked
// sections on the control thread, and `process` on the audio thread, which only try-locks,
// plays silence while the pipeline is busy or the stream is not playing, keeps the stream's
// position queue and applies the fades around every change.

#include "engine/ab/AudioBlock.h"
#include "media/pipeline/FadingBlocker.h"
#include "media/pipeline/PositionQueue.h"

#include <memory>
#include <mutex>
#include <vector>

namespace ovn::vellatone::media {

template <class Below>
class AudioBlockProcessor : public Below {
public:
    // Control thread: opens the stages below inside a blocked section and sets up one position
    // queue per stream (not enabled). False (pipeline closed) when a stage below refuses.
    bool open(uint32_t streamCount = 1)
    {
        return this->blocker().runBlocked(this->isOpen(), [&] {
            m_queues.clear();
            for (uint32_t i = 0; i < streamCount; ++i) {
                m_queues.push_back(std::make_unique<PositionQueue<float>>());
                m_queues.back()->reset();
            }
            if (Below::open())
                return true;
            Below::close();
            return false;
        });
    }

    // Control thread: stops the position queues, then closes the stages below inside a
    // blocked section.
    void close()
    {
        for (auto& queue : m_queues)
            queue->setEnabled(false);
        this->blocker().runBlocked(this->isOpen(), [&] { Below::close(); });
    }

    PositionQueue<float>* positionQueue(uint32_t stream) const
    {
        return stream < m_queues.size() ? m_queues[stream].get() : nullptr;
    }

    // Audio thread: the stream's next block into `block` (its frame count is the request).
    void process(OVN::AB::AudioBlock& block, uint32_t stream)
    {
        std::unique_lock lock(this->blocker().mutex(), std::try_to_lock);
        if (!lock.owns_lock()) {
            FadingBlocker::writeSilence(block);
            return;
        }
        block.ranges().clear();
        PositionQueue<float>* queue = positionQueue(stream);
        if (queue == nullptr)
            return FadingBlocker::writeSilence(block);
        if (this->isOpen() && queue->enabled()) {
            Below::read(block, stream, true);
            const OVN::AB::RangeList& ranges = block.ranges();
            for (uint32_t i = 0; i < OVN::AB::RangeList::kEntries; ++i) {
                const OVN::AB::RangeList::Entry& marker = ranges.entries[i];
                if (marker.first == OVN::AB::RangeList::kEnd)
                    break;
                queue->addElapsed(marker.first);
                if (ranges.value != 0.0)
                    queue->push(double(marker.second) / ranges.value);
                if (i + 1 == OVN::AB::RangeList::kEntries)
                    queue->addElapsed(int32_t(block.frameCount()) - marker.first);
            }
        } else {
            queue->addElapsed(int32_t(block.frameCount()));
            FadingBlocker::writeSilence(block);
        }
        this->blocker().applyFade(block);
    }

private:
    std::vector<std::unique_ptr<PositionQueue<float>>> m_queues;
};

} // namespace ovn::vellatone::media
