#include "platform/Uuid.h"

#include <boost/random/taus88.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <boost/uuid/entropy_error.hpp>

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

namespace OVN::GP {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Reads from /dev/urandom where the kernel lacks getrandom.
void readUrandom(uint8_t* out, size_t count) {
    FILE* file = std::fopen("/dev/urandom", "rbe");
    if (!file)
        throw boost::uuids::entropy_error(errno, "open /dev/urandom");
    const size_t got = std::fread(out, 1, count, file);
    const int error = errno;
    std::fclose(file);
    if (got != count)
        throw boost::uuids::entropy_error(error, "read /dev/urandom");
}

void systemRandomBytes(uint8_t* out, size_t count) {
    size_t filled = 0;
    while (filled < count) {
        const ssize_t got = getrandom(out + filled, count - filled, 0);
        if (got > 0) {
            filled += static_cast<size_t>(got);
        } else if (got < 0 && errno == ENOSYS) {
            readUrandom(out + filled, count - filled);
            return;
        } else if (got < 0 && errno != EINTR) {
            throw boost::uuids::entropy_error(errno, "getrandom");
        }
    }
}

// RFC 4122: version 4 in the high nibble of byte 6, variant 10 in the top bits of byte 8.
void markVersion4(std::array<uint8_t, 16>& bytes) {
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void Uuid::generateRandom() {
    std::array<uint8_t, 16> bytes;
    systemRandomBytes(bytes.data(), bytes.size());
    markVersion4(bytes);
    m_bytes = bytes;
}

std::string Uuid::toString() const {
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < m_bytes.size(); ++i) {
        text += kHexDigits[m_bytes[i] >> 4];
        text += kHexDigits[m_bytes[i] & 0x0F];
        if (i == 3 || i == 5 || i == 7 || i == 9)
            text += '-';
    }
    return text;
}

Uuid Uuid::fromString(const std::string& text) {
    std::array<uint8_t, 16> bytes{};
    size_t digits = 0;
    for (char c : text) {
        const int value = hexValue(c);
        if (value < 0)
            continue;
        if (digits == 32) {
            digits = 33;
            break;
        }
        bytes[digits / 2] = static_cast<uint8_t>(bytes[digits / 2] << 4 | value);
        ++digits;
    }
    if (digits != 32)
        throw std::invalid_argument("input string cannot be interpreted as UUID (must contain exactly 32 hex digits)");
    return Uuid(bytes);
}

Uuid Uuid::fromString(const char* text) { return fromString(std::string(text ? text : "")); }

} // namespace OVN::GP

namespace ovn::commons {

namespace {

struct SharedGenerator {
    boost::random::taus88 engine;
    std::atomic<bool> busy{false};

    // One 32-bit seed from the system for all three component generators (each raises a
    // seed too small for it, as taus88 requires).
    SharedGenerator() : engine(static_cast<uint32_t>(std::random_device()())) {}
};

SharedGenerator& sharedGenerator() {
    static SharedGenerator generator;
    return generator;
}

} // namespace

OVN::GP::Uuid fastRandomUuid() {
    SharedGenerator& shared = sharedGenerator();
    std::array<uint8_t, 16> bytes;
    if (!shared.busy.exchange(true, std::memory_order_acquire)) {
        struct ClearBusy {
            std::atomic<bool>& busy;
            ~ClearBusy() { busy.store(false, std::memory_order_release); }
        } clearBusy{shared.busy};
        boost::random::uniform_int_distribution<uint32_t> full(0, 0xFFFFFFFFu);
        for (size_t word = 0; word < 4; ++word) {
            const uint32_t value = full(shared.engine);
            for (size_t i = 0; i < 4; ++i)
                bytes[word * 4 + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    } else {
        OVN::GP::systemRandomBytes(bytes.data(), bytes.size());
    }
    OVN::GP::markVersion4(bytes);
    return OVN::GP::Uuid(bytes);
}

} // namespace ovn::commons
