#include "sys/fastlz/FastLZ.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxLiteralRun = 32;
constexpr uint32_t kMinMatch = 3;
// Level 1: one extra length byte, so a match copies at most 6 + 255 + 3 bytes.
constexpr uint32_t kMaxLevel1Match = 264;
// Distances are stored minus one in 13 bits; the packer stays one below the largest value.
constexpr uint32_t kMaxLevel1Distance = 8191;
// At level 2 the 13-bit value 0x1FFF (high bits 31, low byte 255) escapes to a far distance.
constexpr uint32_t kMaxLevel2NearDistance = 8191;
constexpr uint32_t kFarDistanceBase = 8191;
constexpr uint32_t kMaxLevel2Distance = kFarDistanceBase + 65535 + 1;
// A far match costs four bytes or more, so it only pays from five matching bytes.
constexpr uint32_t kMinFarMatch = 5;
constexpr uint32_t kLevel2Marker = 1u << 5;
constexpr int kHashBits = 16;

inline uint32_t read24(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

inline uint32_t hash24(uint32_t v)
{
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Appends instructions to a bounded output; any overflow is remembered and ends the packing.
class Writer {
public:
    Writer(uint8_t* out, size_t capacity) : m_out(out), m_capacity(capacity) {}

    bool put(uint8_t byte)
    {
        if (m_size >= m_capacity) {
            m_overflow = true;
            return false;
        }
        m_out[m_size++] = byte;
        return true;
    }

    void literals(const uint8_t* data, size_t count)
    {
        while (count != 0 && !m_overflow) {
            const size_t run = std::min<size_t>(count, kMaxLiteralRun);
            if (m_capacity - m_size < run + 1) {
                m_overflow = true;
                return;
            }
            m_out[m_size++] = static_cast<uint8_t>(run - 1);
            std::memcpy(m_out + m_size, data, run);
            m_size += run;
            data += run;
            count -= run;
        }
    }

    // One match instruction: length 3.. (level 1: at most 264), distance 1.. within the level.
    void match(int level, uint32_t length, uint32_t distance)
    {
        const uint32_t code = length - 2; // the 3-bit length field, 7 meaning "more follows"
        const uint32_t d = distance - 1;
        if (level == 1) {
            if (code < 7) {
                put(static_cast<uint8_t>(code << 5 | d >> 8));
            } else {
                put(static_cast<uint8_t>(7u << 5 | d >> 8));
                put(static_cast<uint8_t>(code - 7));
            }
            put(static_cast<uint8_t>(d & 0xFF));
            return;
        }
        const bool far = d >= kMaxLevel2NearDistance;
        const uint32_t high = far ? 31u : d >> 8;
        if (code < 7) {
            put(static_cast<uint8_t>(code << 5 | high));
        } else {
            put(static_cast<uint8_t>(7u << 5 | high));
            uint32_t rest = code - 7;
            for (; rest >= 255; rest -= 255)
                put(255);
            put(static_cast<uint8_t>(rest));
        }
        if (far) {
            const uint32_t f = d - kFarDistanceBase;
            put(255);
            put(static_cast<uint8_t>(f >> 8));
            put(static_cast<uint8_t>(f & 0xFF));
        } else {
            put(static_cast<uint8_t>(d & 0xFF));
        }
    }

    size_t size() const { return m_size; }
    bool overflow() const { return m_overflow; }

private:
    uint8_t* m_out;
    size_t m_capacity;
    size_t m_size = 0;
    bool m_overflow = false;
};

} // namespace

size_t fastlz_bound(size_t length)
{
    // Literal runs cost one control byte per 32 bytes; every match saves at least the control
    // byte of the literal run that follows it.
    const size_t runs = (length + kMaxLiteralRun - 1) / kMaxLiteralRun;
    return std::max<size_t>(66, length + runs);
}

int fastlz_compress(const void* input, int length, void* output, int capacity)
{
    return fastlz_compress_level(length < 65536 ? 1 : 2, input, length, output, capacity);
}

int fastlz_compress_level(int level, const void* input, int length, void* output, int capacity)
{
    if ((level != 1 && level != 2) || length <= 0 || capacity <= 0 || !input || !output)
        return 0;
    const auto* in = static_cast<const uint8_t*>(input);
    const size_t size = static_cast<size_t>(length);
    Writer out(static_cast<uint8_t*>(output), static_cast<size_t>(capacity));

    // Positions plus one, so that 0 means "no earlier position with this hash".
    std::vector<uint32_t> table(size_t(1) << kHashBits, 0);
    const uint32_t maxDistance = level == 1 ? kMaxLevel1Distance : kMaxLevel2Distance;

    size_t anchor = 0; // first byte not yet emitted
    size_t ip = 0;
    while (ip + kMinMatch <= size && !out.overflow()) {
        const uint32_t h = hash24(read24(in + ip));
        const uint32_t candidate = table[h];
        table[h] = static_cast<uint32_t>(ip + 1);
        if (candidate == 0) {
            ++ip;
            continue;
        }
        const size_t ref = candidate - 1;
        const size_t distance = ip - ref;
        if (distance == 0 || distance > maxDistance || read24(in + ref) != read24(in + ip)) {
            ++ip;
            continue;
        }
        size_t length = kMinMatch;
        while (ip + length < size && in[ref + length] == in[ip + length])
            ++length;
        if (distance > kMaxLevel2NearDistance && level == 2 && length < kMinFarMatch) {
            ++ip;
            continue;
        }

        out.literals(in + anchor, ip - anchor);
        size_t rest = length;
        if (level == 1) {
            // Split long matches so that every piece, the last one included, is at least 3 bytes.
            while (rest > kMaxLevel1Match) {
                const size_t piece = rest - kMaxLevel1Match >= kMinMatch ? kMaxLevel1Match : rest - kMinMatch;
                out.match(1, static_cast<uint32_t>(piece), static_cast<uint32_t>(distance));
                rest -= piece;
            }
        }
        out.match(level, static_cast<uint32_t>(rest), static_cast<uint32_t>(distance));

        // Remember the positions inside the match for later matches.
        const size_t end = ip + length;
        for (size_t p = ip + 1; p < end && p + kMinMatch <= size; ++p)
            table[hash24(read24(in + p))] = static_cast<uint32_t>(p + 1);
        ip = end;
        anchor = end;
    }
    out.literals(in + anchor, size - anchor);
    if (out.overflow())
        return 0;
    if (level == 2)
        static_cast<uint8_t*>(output)[0] |= kLevel2Marker;
    return static_cast<int>(out.size());
}

int fastlz_decompress(const void* input, int length, void* output, int maxout)
{
    if (length <= 0 || maxout < 0 || !input || (!output && maxout > 0))
        return 0;
    const auto* ip = static_cast<const uint8_t*>(input);
    const uint8_t* const ipEnd = ip + length;
    auto* const out = static_cast<uint8_t*>(output);
    const size_t outSize = static_cast<size_t>(maxout);
    size_t op = 0;

    const int level = (*ip >> 5) + 1;
    if (level != 1 && level != 2)
        return 0;
    uint32_t ctrl = *ip++ & 31u; // the block always opens with a literal run
    for (;;) {
        if (ctrl < 32) {
            const size_t run = ctrl + 1;
            if (size_t(ipEnd - ip) < run || outSize - op < run)
                return 0;
            std::memcpy(out + op, ip, run);
            ip += run;
            op += run;
        } else {
            size_t len = (ctrl >> 5) - 1;
            size_t distance = (ctrl & 31u) << 8;
            if (len == 6) {
                if (level == 1) {
                    if (ip >= ipEnd)
                        return 0;
                    len += *ip++;
                } else {
                    uint8_t code;
                    do {
                        if (ip >= ipEnd)
                            return 0;
                        code = *ip++;
                        len += code;
                    } while (code == 255);
                }
            }
            if (ip >= ipEnd)
                return 0;
            const uint8_t low = *ip++;
            distance += low;
            if (level == 2 && low == 255 && (ctrl & 31u) == 31u) {
                if (ipEnd - ip < 2)
                    return 0;
                distance = (size_t(ip[0]) << 8 | ip[1]) + kFarDistanceBase;
                ip += 2;
            }
            distance += 1;
            len += kMinMatch;
            if (distance > op || outSize - op < len)
                return 0;
            const uint8_t* ref = out + op - distance;
            uint8_t* dst = out + op;
            if (distance >= len) {
                std::memcpy(dst, ref, len);
            } else {
                for (size_t i = 0; i < len; ++i) // overlapping: repeats the last bytes
                    dst[i] = ref[i];
            }
            op += len;
        }
        if (ip >= ipEnd)
            break;
        ctrl = *ip++;
    }
    return static_cast<int>(op);
}
