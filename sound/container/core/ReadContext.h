#pragma once
// What a tree read carries through its recursion: the kind filter and depth limit, the depth
// and header of the item being read, two optional observers and the map of skipped payloads
// (its own, or one its creator keeps). Lives for one read or load; the reader's thread.

#include "sound/container/core/DeferredItemMap.h"

#include <cstdint>
#include <set>
#include <utility>

namespace OVN::SOUND {

class ItemHeader;
class ItemVisitor;

class ReadContext {
public:
    enum FilterMode : uint32_t {
        kReadAll = 0,
        kSkipListed = 1,
        kReadOnlyListed = 2,
    };
    static constexpr uint32_t kNoDepthLimit = 0xFFFFFFFF;
    // Bytes that the packed inner trees of one read may unpack in all.
    static constexpr uint64_t kMaxUnpackedTotal = uint64_t(512) << 20;

    // Reads every payload, no depth limit, with a new deferred-item map of its own.
    ReadContext();
    // Uses the caller's map, which must outlive the context and is left intact by it.
    explicit ReadContext(DeferredItemMap* deferredItems);
    ~ReadContext();
    ReadContext(const ReadContext&) = delete;
    ReadContext& operator=(const ReadContext&) = delete;

    // Whether the filter skips the payload of this item (isKindOf against each listed pair).
    bool skipsPayload(const Item& item) const;
    DeferredItemMap* deferredItems() const { return m_deferredItems; }

    uint32_t filterMode = kReadAll;
    std::set<std::pair<uint32_t, uint32_t>> filterKinds; // (kind id, domain id)
    uint32_t depthLimit = kNoDepthLimit;
    uint32_t depth = 0;
    const ItemHeader* currentHeader = nullptr;
    ItemVisitor* firstObserver = nullptr;
    ItemVisitor* secondObserver = nullptr;
    // Bytes unpacked so far from packed inner trees.
    uint64_t unpackedTotal = 0;

private:
    DeferredItemMap* m_deferredItems;
    bool m_ownsDeferredItems;
};

} // namespace OVN::SOUND
