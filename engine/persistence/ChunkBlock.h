#pragma once
// The chunk block: the binary record in which every persistent object of the rack writes
// itself into a stream (a header with magic, version, field count and end position, then
// counted fields, nested blocks and raw bytes). Readers and writers live on the stack of the
// thread that owns the stream (the user-interface thread for presets and session chunks).
//
// Readers are built for damaged input: every text length is bounded by the block's end, a
// block whose end lies before its payload or outside its enclosing block or the storage is
// invalid, and an invalid block only ever moves the stream forward when it is left, so no
// loop of readers can come back to the same bytes.

#include "platform/Stream.h"

#include <cstdint>
#include <string>

namespace OVN::VLTR::DB {

// Thrown by the writer when the stream cannot take the block; it carries nothing on purpose:
// the owner only learns that writing its block failed.
class ChunkBlockError {};

// Header magics. The writer uses the first; readers accept all three.
inline constexpr uint32_t kChunkBlockMagic = 0xD6546362u;
inline constexpr uint32_t kChunkBlockMagicAlternate = 0x56546362u;
inline constexpr uint32_t kChunkBlockMagicOld = 0xDEADBEEFu;
inline constexpr uint32_t kChunkBlockFormat = 2;

// State shared by reader and writer. Positions are the storage's 32-bit positions, absolute
// from the start of the storage; -1 stands for "no storage".
class ChunkBlock {
public:
    ChunkBlock(const ChunkBlock&) = delete;
    ChunkBlock& operator=(const ChunkBlock&) = delete;

    // The stream, not owned; a writer drops it once closed.
    OVN::GP::Stream* stream() const { return m_stream; }
    // Writer: fields written so far. Reader: fields still to be read.
    int32_t count() const { return m_count; }
    int32_t startPosition() const { return m_start; }
    int32_t endPosition() const { return m_end; }
    int32_t version() const { return m_version; }

protected:
    explicit ChunkBlock(OVN::GP::Stream* stream) : m_stream(stream) {}
    ~ChunkBlock() = default;

    // A storage that is open and neither closed nor failed ("at end" counts as good).
    bool streamGood() const;
    // The storage's position as a signed 32-bit value, -1 without a storage.
    int32_t position() const;

    OVN::GP::Stream* m_stream;
    int32_t m_count = 0;
    int32_t m_start = 0;
    int32_t m_end = 0;
    int32_t m_version = 0;
};

// Writes one block. Construction writes the header, close() patches count and end into it.
class ChunkBlockWrite : public ChunkBlock {
public:
    using Encoder = uint64_t (OVN::GP::Stream::*)(const std::string&);

    // Throws ChunkBlockError when the stream is not good after the header.
    ChunkBlockWrite(OVN::GP::Stream& stream, int32_t version);
    // Closes the block if close() has not run; a failure then shows only in the stream's state.
    ~ChunkBlockWrite();

    // One field each; throw ChunkBlockError when the stream fails or the count overflows.
    void write(bool value);
    void write(uint8_t value);
    void write(uint16_t value);
    void write(int16_t value);
    void write(uint32_t value);
    void write(int32_t value);
    void write(float value);
    // A text field in the current form (u32 byte count, UTF-8).
    void write(const std::string& text);
    // A text field with one of the stream's text writers: &Stream::writeString (current form)
    // or &Stream::writeUtf16String (the older u32 unit count, UTF-16 form).
    void writeString(const std::string& text, Encoder encoder);
    // A literal would otherwise pick the bool overload.
    void write(const char* text) = delete;

    // Patches field count and end position and leaves the stream at the block's end.
    // Throws ChunkBlockError when the stream is not good afterwards. Runs once.
    void close();

private:
    template <class Write>
    void writeField(Write writeValue);
};

// Reads one block. Construction reads the header at the stream's position and never throws;
// destruction leaves the stream at the block's end.
class ChunkBlockRead : public ChunkBlock {
public:
    using Decoder = std::string (OVN::GP::Stream::*)();

    explicit ChunkBlockRead(OVN::GP::Stream& stream);
    virtual ~ChunkBlockRead();

    bool isValid() const;
    // True for a block written with nothing in it.
    bool isEmpty() const { return m_start == m_end; }

    // Reads the next field into value when one remains and the position is not after the
    // block's end; otherwise, and when the value did not arrive whole, value keeps what it held.
    void read(bool& value);
    void read(uint8_t& value);
    void read(uint16_t& value);
    void read(int16_t& value);
    void read(uint32_t& value);
    void read(int32_t& value);
    void read(float& value);
    // A text field with one of the stream's text readers: &Stream::readString (u32 byte count,
    // UTF-8) or &Stream::readUtf16String (u32 unit count, UTF-16). A length that runs past the
    // block's end makes the block invalid and is not read. True only when a field was read
    // and the block is still valid; text changes only then.
    bool readString(std::string& text, Decoder decoder = &OVN::GP::Stream::readString);

    // Seeks to the block's end and tells whether the block is still valid there.
    bool finish();

protected:
    // Reads the header at the current position; the result is isValid().
    bool readHeader();

private:
    template <class T, class Read>
    void readField(T& value, Read readValue);
    bool fieldAvailable();
    // Leaves the block: a valid block seeks to its end; an invalid one only forward, to the
    // nearest of its stored end, its enclosing block's end and the storage's end.
    void seekToEnd();
    void registerOpen();
    void unregisterOpen();

    // Where this block's content must stop: its end when that is sound, else the nearest
    // bound known from outside (enclosing block, storage). INT32_MAX when nothing is known.
    int32_t m_limit = 0;
    int32_t m_enclosingEnd = -1; // -1: no enclosing block
    int32_t m_storageEnd = -1;   // -1: the storage cannot tell its size
    bool m_damaged = false;      // sticky: bad bounds, refused text, failed read
    // Open readers form one list (innermost first) so that a nested reader finds the block
    // that encloses it without its owner passing it in.
    OVN::GP::IStorage* m_storage = nullptr;
    ChunkBlockRead* m_outerOpen = nullptr;
    ChunkBlockRead* m_innerOpen = nullptr;
    bool m_registered = false;
};

} // namespace OVN::VLTR::DB
