#pragma once
// The owner of one XML document: built in memory and written to a stream or file, or read
// and parsed from one. Used by one thread at a time; documents are independent.
//
// In a stream a document travels as a framed chunk: u32 magic 0x584D4C20, u32 version (1),
// u32 body size, then the serialised XML text. Input is outside data: external entities and
// document types are never fetched and entity expansion is limited.

#include "platform/xml/Node.h"

#include <cstdint>
#include <string>

namespace OVN::GP {
class Stream;
}

namespace OVN::XML {

class Document {
public:
    static constexpr uint32_t kChunkMagic = 0x584D4C20;
    static constexpr uint32_t kChunkVersion = 1;

    Document() = default;
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Frees the content (parsed or created) and leaves the document empty. Never throws.
    void release();
    // New document with a root element of that name (no namespace, no document type).
    bool create(const char* rootName);
    // index -1: the first element child of the document node; otherwise the child at that
    // position, which must be an element.
    bool getRoot(Node& root, int index = -1) const;
    // A copy of a node of another document, owned by this one and not yet placed.
    void importNode(Node& copy, Node node, bool deep);

    // size 0 reads a framed chunk; any other size reads that many bytes of bare XML. A size
    // that exceeds the bytes the stream still holds marks the stream failed.
    bool read(GP::Stream& stream, uint32_t size);
    bool readFile(const std::u16string& path);
    // With header, a framed chunk; without, the bare XML text. False when there is no
    // content or the text is too long for a chunk (nothing is written then).
    bool write(GP::Stream& stream, bool header);
    // Writes bare XML to a temporary file beside path and renames it over path.
    bool writeFile(const std::u16string& path);

private:
    struct Parser;

    bool parse(const uint8_t* data, size_t size);

    void* m_document = nullptr; // the DOM document, opaque here
    Parser* m_parser = nullptr; // set only when the content came from parsing
};

} // namespace OVN::XML
