#pragma once
// A stored reference to a file outside the container (or to another repository): a number,
// a product number and two texts. A plain value; one thread at a time.

#include <cstdint>
#include <string>

namespace OVN::GP {
class Stream;
}

namespace OVN::SOUND {

class FileReference {
public:
    // u32 1, number, the two texts, then the product-number text. False when the stream is not
    // open for writing in a good state when the product-number text is due.
    bool write(GP::Stream& stream) const;
    // False for a record version other than 1 or a stream not open for reading in a good
    // state when the product-number text is due.
    bool read(GP::Stream& stream);
    // "number,product-number text,first text,second text"
    std::string toText() const;

    uint32_t number = 0;
    uint32_t productNumber = 0;
    std::string firstText;
    std::string secondText;
};

} // namespace OVN::SOUND
