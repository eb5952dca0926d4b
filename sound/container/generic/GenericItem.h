#pragma once
// Stand-in for a stored item whose class this system does not know: a full T (the known class
// found among its stored frames) that reads and writes T's frame with T's code and carries the
// frames around T back to the stream byte for byte. Used by one thread at a time.

#include "sound/container/core/Item.h"
#include "sound/container/core/ItemFrameInfo.h"
#include "sound/container/core/ItemFrameWriter.h"
#include "sound/container/core/PropertyList.h"
#include "sound/container/core/StreamAccess.h"

#include "platform/IStorage.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OVN::SOUND {

template <class T>
class GenericItem : public T {
public:
    // T as its default constructor makes it, nothing kept yet.
    explicit GenericItem(const ItemFrameList& frames) : m_frames(frames) {}

    uint32_t getDomainId() const override { return m_frames.empty() ? 0 : m_frames.front().domainId; }
    uint32_t getKindId() const override { return m_frames.empty() ? 0 : m_frames.front().kindId; }

    const char* getTypeName() const override
    {
        static const std::string name = std::string("Generic") + this->T::getTypeName();
        return name.c_str();
    }

    bool isKindOf(uint32_t kind, uint32_t domain) const override
    {
        return (kind == getKindId() && domain == getDomainId()) || T::isKindOf(kind, domain);
    }

    std::unique_ptr<Item> clone() const override { return std::unique_ptr<Item>(new GenericItem(*this)); }

    void getProperties(PropertyList& list) const override
    {
        list.appendUInt32("generic-item-size", static_cast<uint32_t>(m_kept.size()));
        T::getProperties(list);
    }

    Status read(GP::Stream& stream, ReadContext& context) override
    {
        const size_t k = innerIndex();
        if (k == m_frames.size())
            return Status::kBadLength;
        for (size_t i = 0; i < k; ++i)
            skipFrameHeader(stream);
        const Status status = T::read(stream, context);
        if (!status.isSuccess())
            return status;
        m_kept.clear();
        uint64_t keptSize = 0;
        for (size_t i = 0; i < k; ++i) {
            uint64_t own = 0;
            if (!ownFieldLength(i, own))
                return Status::kBadLength; // outer frames smaller than what they hold
            keptSize += own;
        }
        if (keptSize != 0) {
            if (!stream.canHold(keptSize) || !stream.storage())
                return Status::kBadLength;
            std::vector<uint8_t> kept(keptSize);
            if (stream.storage()->read(kept.data(), keptSize) != keptSize)
                return Status::kBadLength; // nothing unread is kept as if it had been read
            m_kept = std::move(kept);
        }
        return Status::kSuccess;
    }

    Status write(GP::Stream& stream, WriteContext& context) override
    {
        const size_t k = innerIndex();
        std::vector<uint64_t> starts(k);
        for (size_t i = 0; i < k; ++i) {
            const int64_t position = streamPosition(stream);
            starts[i] = position < 0 ? 0 : uint64_t(position);
            stream.writeUInt64(m_frames[i].frameLength);
            stream.writeUInt32(m_frames[i].domainId);
            stream.writeUInt32(m_frames[i].kindId);
            stream.writeUInt32(m_frames[i].frameVersion);
        }
        const Status status = T::write(stream, context);
        if (!status.isSuccess())
            return status;
        size_t offset = 0;
        for (size_t i = k; i-- > 0;) {
            uint64_t own = 0;
            ownFieldLength(i, own);
            const size_t count = static_cast<size_t>(std::min<uint64_t>(own, m_kept.size() - offset));
            if (count != 0)
                stream.writeBytes(m_kept.data() + offset, count);
            offset += count;
            // The frame's length as it now stands, so a change in T's part reaches every frame.
            const int64_t end = streamPosition(stream);
            if (end >= 0 && streamGood(stream) && seekStream(stream, starts[i])) {
                stream.writeUInt64(uint64_t(end) - starts[i]);
                seekStream(stream, uint64_t(end));
            }
        }
        return Status::kSuccess;
    }

    const ItemFrameList& frames() const { return m_frames; }
    const std::vector<uint8_t>& keptBytes() const { return m_kept; }

protected:
    GenericItem(const GenericItem& other) : T(other), m_frames(other.m_frames), m_kept(other.m_kept) {}

private:
    // Position of T's own frame in the list; the list size when it is missing.
    size_t innerIndex() const
    {
        size_t k = 0;
        while (k < m_frames.size() && !(m_frames[k].kindId == T::kKind && m_frames[k].domainId == kDomainId))
            ++k;
        return k;
    }

    // Bytes of frame i's own fields: its length minus the frame inside it minus its header.
    bool ownFieldLength(size_t i, uint64_t& length) const
    {
        const uint64_t outer = m_frames[i].frameLength;
        const uint64_t inner = m_frames[i + 1].frameLength + kFrameHeaderSize;
        if (inner < kFrameHeaderSize || outer < inner)
            return false;
        length = outer - inner;
        return true;
    }

    ItemFrameList m_frames;
    std::vector<uint8_t> m_kept;
};

} // namespace OVN::SOUND
