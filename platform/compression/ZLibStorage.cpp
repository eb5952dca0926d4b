#include "platform/compression/ZLibStorage.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace OVN::GP {

namespace {

constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;
// zlib counts in unsigned int; larger requests are fed in pieces of this size.
constexpr uint64_t kMaxZlibPiece = UINT_MAX;

} // namespace

struct ZLibStorage::Streams {
    z_stream inflater{};
    bool inflaterReady = false;
    std::vector<Bytef> input;
    z_stream deflater{};
    bool deflaterReady = false;
    std::vector<Bytef> output;

    ~Streams()
    {
        if (inflaterReady)
            inflateEnd(&inflater);
        if (deflaterReady)
            deflateEnd(&deflater);
    }
};

ZLibStorage::ZLibStorage(int level) : m_level(std::clamp(level, 0, 9)) {}

ZLibStorage::~ZLibStorage() { close(); }

bool ZLibStorage::open(IStorage* inner, uint64_t expectedSize)
{
    close();
    m_inner = inner;
    m_expectedSize = expectedSize;
    m_position = 0;
    m_innerStart = inner ? inner->tell32() : 0;
    m_mode = inner ? inner->mode() : 0;
    m_inflating = false;
    m_deflatePending = false;

    auto streams = std::make_unique<Streams>();
    bool ok = inner != nullptr;
    if (ok && (m_mode == kModeRead || m_mode == kModeReadWrite)) {
        streams->input.resize(kBufferSize);
        ok = inflateInit2(&streams->inflater, kWindowBits) == Z_OK;
        streams->inflaterReady = ok;
    }
    if (ok && (m_mode == kModeWrite || m_mode == kModeReadWrite)) {
        streams->output.resize(kBufferSize);
        ok = deflateInit2(&streams->deflater, m_level, Z_DEFLATED, kWindowBits, kMemoryLevel,
                          Z_DEFAULT_STRATEGY)
             == Z_OK;
        streams->deflaterReady = ok;
    }
    if (!ok) {
        m_inner = nullptr;
        m_mode = 0;
        m_state = kStateError;
        return false;
    }
    m_streams = std::move(streams);
    m_state = kStateGood;
    return true;
}

void ZLibStorage::close()
{
    if (m_streams) {
        if (m_inflating)
            read(nullptr, 0);
        if (m_streams->inflaterReady) {
            inflateEnd(&m_streams->inflater);
            m_streams->inflaterReady = false;
        }
        if (m_deflatePending)
            write(nullptr, 0);
        if (m_streams->deflaterReady) {
            deflateEnd(&m_streams->deflater);
            m_streams->deflaterReady = false;
        }
        m_streams.reset();
    }
    m_inner = nullptr;
    m_inflating = false;
    m_deflatePending = false;
    m_mode = 0;
    m_state = kStateClosed;
}

uint64_t ZLibStorage::read(void* destination, uint64_t count)
{
    if (!good() || !m_inner)
        return 0;
    // Only the final read may come without a buffer.
    if ((destination && count == 0) || (!destination && count != 0))
        return 0;
    if (!m_streams || !m_streams->inflaterReady) {
        m_state = kStateError;
        return 0;
    }
    z_stream& zs = m_streams->inflater;
    const bool finalRead = count == 0;
    // Reading a whole stream of known size from its start lets zlib finish in one call.
    const int flush = (m_expectedSize != 0 && count == m_expectedSize && m_position == 0)
                          ? Z_FINISH
                          : Z_NO_FLUSH;
    // zlib refuses a null output pointer even when there is no room behind it.
    Bytef sink = 0;
    Bytef* out = destination ? static_cast<Bytef*>(destination) : &sink;
    uint64_t left = count;
    bool innerDry = false;

    for (;;) {
        if (zs.avail_in == 0 && !innerDry) {
            const uint64_t got = m_inner->read(m_streams->input.data(), kBufferSize);
            zs.next_in = m_streams->input.data();
            zs.avail_in = static_cast<uInt>(std::min(got, kBufferSize));
            innerDry = zs.avail_in == 0;
        }
        const uInt room = static_cast<uInt>(std::min(left, kMaxZlibPiece));
        const uInt inBefore = zs.avail_in;
        zs.next_out = out;
        zs.avail_out = room;
        const int result = inflate(&zs, flush);
        const uInt produced = room - zs.avail_out;
        if (destination)
            out += produced;
        left -= produced;
        const bool progress = produced != 0 || zs.avail_in != inBefore;

        if (result == Z_STREAM_END) {
            m_inflating = false;
            break;
        }
        if (result == Z_OK || result == Z_BUF_ERROR) {
            if (finalRead) {
                // Runs on through the end-of-block code and the check value; stops where
                // zlib needs room for output or the input is used up.
                if (!progress)
                    break;
                m_inflating = true;
                continue;
            }
            if (!progress) {
                // The input ran out (or zlib is stuck) before the caller's buffer was full:
                // truncated data, never waited for.
                m_state = kStateError;
                return 0;
            }
            m_inflating = true;
            if (left == 0)
                break;
            continue;
        }
        m_state = kStateError;
        return 0;
    }
    const uint64_t delivered = count - left;
    m_position += delivered;
    return delivered;
}

uint64_t ZLibStorage::write(const void* source, uint64_t count)
{
    if (!good())
        return 0;
    if (count == 0 && source)
        return 0;
    if (count != 0 && !source)
        return 0;
    if (!m_streams || !m_streams->deflaterReady || !m_inner) {
        m_state = kStateError;
        return 0;
    }
    z_stream& zs = m_streams->deflater;
    const bool finishing = count == 0;
    const int flush = finishing ? Z_FINISH : Z_NO_FLUSH;
    const Bytef* in = static_cast<const Bytef*>(source);
    uint64_t left = count;

    do {
        const uInt piece = static_cast<uInt>(std::min(left, kMaxZlibPiece));
        zs.next_in = const_cast<Bytef*>(in);
        zs.avail_in = piece;
        // Rounds of one output buffer each, while a round fills the whole buffer.
        do {
            zs.next_out = m_streams->output.data();
            zs.avail_out = static_cast<uInt>(kBufferSize);
            const int result = deflate(&zs, flush);
            // Z_BUF_ERROR with all input taken: the previous round filled the buffer exactly
            // and nothing was left to produce.
            const bool accepted = result == Z_OK || (finishing && result == Z_STREAM_END)
                                  || (result == Z_BUF_ERROR && !finishing && zs.avail_in == 0);
            if (!accepted) {
                m_state = kStateError;
                return 0;
            }
            const uint64_t produced = kBufferSize - zs.avail_out;
            if (produced != 0 && m_inner->write(m_streams->output.data(), produced) != produced) {
                m_state = kStateError;
                return 0;
            }
        } while (zs.avail_out == 0);
        in += piece;
        left -= piece;
    } while (left != 0);

    if (finishing)
        m_deflatePending = false;
    else
        m_deflatePending = true;
    m_position += count;
    return count;
}

int64_t ZLibStorage::tell()
{
    return isOpen() ? static_cast<int64_t>(m_position) : -1;
}

void ZLibStorage::seek(int64_t offset, int32_t origin)
{
    if (!isOpen())
        return;
    if (m_inflating)
        read(nullptr, 0);
    if (m_deflatePending)
        write(nullptr, 0);
    EmulatedSeekingStorage::seek(offset, origin);
}

void ZLibStorage::rewind()
{
    if (!m_streams || !m_streams->inflaterReady || !m_inner) {
        m_state = kStateError;
        return;
    }
    z_stream& zs = m_streams->inflater;
    inflateReset(&zs);
    zs.next_in = nullptr;
    zs.avail_in = 0;
    zs.next_out = nullptr;
    zs.avail_out = 0;
    m_inflating = false;
    m_inner->seek32(m_innerStart, kSeekStart);
    m_position = 0;
}

} // namespace OVN::GP
