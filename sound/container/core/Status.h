#pragma once
// The result code of every container operation: below 2 is success, the first code above 1
// stops a tree read or write and is passed up unchanged. A plain value; any thread.

#include <cstdint>

namespace OVN::SOUND {

class Status {
public:
    enum Code : uint32_t {
        kSuccess = 0,
        kPartial = 1,            // the depth limit passed over some child lists
        kException = 2,          // a stream or text conversion raised an exception
        kNotAnItem = 4,          // the magic of an item record did not match
        kBadVersion = 6,         // a version or content word has an unexpected value
        kNotSupported = 8,       // unsupported, or a payload could not be produced or taken
        kFileError = 9,          // a file could not be opened, read or written completely
        kNoItem = 11,            // no item could be created for a child
        kNotLoaded = 12,         // the payload was skipped by the reader, so it cannot be written
        kPackedSizeMismatch = 13, // a packed subtree does not unpack to its stored size
        kNoDeferredEntry = 14,   // a skipped payload has no recorded position
        kTooDeep = 15,           // items nest deeper than the reader accepts
        kBadLength = 16,         // a stored length or count does not fit the bytes that hold it
    };

    constexpr Status(uint32_t code = kSuccess) : m_code(code) {}

    constexpr bool isSuccess() const { return m_code < 2; }
    constexpr bool is(uint32_t code) const { return m_code == code; }
    constexpr uint32_t code() const { return m_code; }
    constexpr operator uint32_t() const { return m_code; }

private:
    uint32_t m_code;
};

} // namespace OVN::SOUND
