#pragma once
// A record of two 32-bit unsigned words read from a stream in the stream's byte order.

#include <cstdint>

namespace OVN::GP {

class Stream;

struct WordPair {
    uint32_t first = 0;
    uint32_t second = 0;
};

// Reads first, then second; returns the record.
WordPair& readWordPair(WordPair& record, Stream& stream);

} // namespace OVN::GP
