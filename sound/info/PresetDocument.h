#pragma once
// The preset of a legacy sound document: the rack state as an XML document, plus the preset
// ordering (tag-location text to the preset's position under that location) that travels
// inside it. A payload that is not read as XML (an older binary rack record, or damaged text)
// is kept byte for byte so that writing the document back never loses the preset. Used by
// one thread at a time.

#include "platform/xml/Document.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace OVN::GP {
class Stream;
}

namespace OVN::PM::PRS {

class PresetDocument {
public:
    // The eight bytes that open an older binary rack record.
    static constexpr char kBinaryRackMark[8] = {'V', 'T', 'w', 'i', 't', 'h', 'V', 'N'};

    PresetDocument() = default;
    PresetDocument(const PresetDocument&) = delete;
    PresetDocument& operator=(const PresetDocument&) = delete;

    XML::Document& document() { return m_document; }
    const XML::Document& document() const { return m_document; }
    // Positions are 32-bit values stored as the unsigned decimal of their bits.
    std::map<std::string, int32_t>& ordering() { return m_ordering; }
    const std::map<std::string, int32_t>& ordering() const { return m_ordering; }

    // Copies the document in (the copy is independent of the original), drops kept bytes and
    // then reads the ordering out of it. False when the document has no content to copy.
    bool assign(XML::Document& source);

    // Adds the entries of the root's first "preset-ordering-collection" (attributes
    // "tag-path" and "order-number"); a tag path already present keeps its position.
    void readPresetOrdering();
    // Replaces the root's "preset-ordering-collection" by one built from the ordering.
    void writePresetOrdering();

    // The payload of a "prst" chunk, length bytes. An older binary rack record is kept as it
    // is, the document staying as it was; anything else is read as an XML stream with its
    // 12-byte header and the ordering taken out of it, or kept as it is when that fails.
    // False only when the bytes do not all arrive.
    bool readChunk(GP::Stream& stream, uint32_t length);
    // Writes kept bytes unchanged, or the document with its ordering as an XML stream with
    // header. False when there is nothing to write or the write fails.
    bool writeChunk(GP::Stream& stream);

    // Whether the last "prst" payload was kept as bytes, and those bytes.
    bool keepsBytes() const { return m_keepsBytes; }
    const std::vector<uint8_t>& keptBytes() const { return m_keptBytes; }
    // True when the kept bytes are an older binary rack record.
    bool holdsBinaryRack() const;

private:
    XML::Document m_document;
    std::map<std::string, int32_t> m_ordering;
    std::vector<uint8_t> m_keptBytes;
    bool m_keepsBytes = false;
};

} // namespace OVN::PM::PRS
