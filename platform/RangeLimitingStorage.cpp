#include "platform/RangeLimitingStorage.h"

namespace OVN::GP {

RangeLimitingStorage::~RangeLimitingStorage()
{
    if (m_ownsInner)
        delete m_inner;
}

void RangeLimitingStorage::open(IStorage* inner, bool ownsInner, uint64_t start, uint64_t length)
{
    if (m_ownsInner && m_inner != inner)
        delete m_inner;
    m_inner = inner;
    m_ownsInner = ownsInner;
    m_start = start;
    m_length = length;
    m_mode = inner ? inner->mode() : 0;
    m_state = inner ? kStateGood : kStateClosed;
}

void RangeLimitingStorage::close()
{
    if (m_ownsInner)
        delete m_inner;
    m_inner = nullptr;
    m_ownsInner = false;
    m_mode = 0;
    m_state = kStateClosed;
}

int64_t RangeLimitingStorage::innerPosition() const
{
    return m_inner->tell32();
}

bool RangeLimitingStorage::outsideWindow(int64_t q) const
{
    const int64_t w = static_cast<int64_t>(m_start);
    return q < w || (m_length != 0 && q > w + static_cast<int64_t>(m_length));
}

uint64_t RangeLimitingStorage::read(void* destination, uint64_t count)
{
    if (!good() || !m_inner)
        return 0;
    if (m_length == 0)
        return m_inner->read(destination, count);
    const int64_t q = innerPosition();
    if (outsideWindow(q))
        return 0;
    const uint64_t used = static_cast<uint64_t>(q - static_cast<int64_t>(m_start));
    if (count > m_length - used)
        count = m_length - used;
    return m_inner->read(destination, count);
}

uint64_t RangeLimitingStorage::write(const void* source, uint64_t count)
{
    if (!good() || !m_inner)
        return 0;
    return m_inner->write(source, count);
}

int64_t RangeLimitingStorage::tell()
{
    if (m_state == kStateClosed || !m_inner)
        return -1;
    const int64_t q = innerPosition();
    if (outsideWindow(q))
        return -1;
    return q - static_cast<int64_t>(m_start);
}

void RangeLimitingStorage::seek(int64_t offset, int32_t origin)
{
    if (m_state == kStateClosed || !m_inner)
        return;
    if (offset < 0 && origin != kSeekCurrent) {
        m_state = kStateError;
        return;
    }
    const int64_t w = static_cast<int64_t>(m_start);
    const int64_t length = static_cast<int64_t>(m_length);
    switch (origin) {
    case kSeekStart:
        m_inner->seek(static_cast<int64_t>(m_start + static_cast<uint64_t>(offset)), kSeekStart);
        break;
    case kSeekCurrent:
        m_inner->seek(offset, kSeekCurrent);
        break;
    case kSeekEnd:
        if (m_length != 0) {
            if (offset > length) {
                m_state = kStateError;
                return;
            }
            m_inner->seek(static_cast<int64_t>(m_start + m_length - static_cast<uint64_t>(offset)), kSeekStart);
        } else {
            m_inner->seek(offset, kSeekEnd);
        }
        break;
    default:
        break;
    }
    const int32_t innerState = m_inner->state();
    if (innerState != kStateGood) {
        m_state = innerState;
        return;
    }
    const int64_t q = innerPosition();
    if (outsideWindow(q))
        m_state = kStateError;
    else if (m_length != 0 && q - w == length)
        m_state = kStateEnd;
    else
        m_state = kStateGood;
}

int64_t RangeLimitingStorage::remaining()
{
    if (m_state == kStateClosed || !m_inner)
        return -1;
    if (m_length == 0)
        return m_inner->remaining();
    const int64_t q = innerPosition();
    if (outsideWindow(q))
        return 0;
    const int64_t inWindow = static_cast<int64_t>(m_start + m_length) - q;
    // The inner storage may end before the window does.
    const int64_t inner = m_inner->remaining();
    return inner >= 0 && inner < inWindow ? inner : inWindow;
}

} // namespace OVN::GP
