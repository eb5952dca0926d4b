#pragma once
// Observer of tree reads and writes, installed in a read or write context: told when items
// and child lists begin and end, and optionally taking over the bytes of binary chunks.
// Called on the thread that reads or writes the tree.

#include <cstdint>

namespace OVN::GP {
class Stream;
}

namespace OVN::SOUND {

class Item;
class BinaryChunk;

class ItemVisitor {
public:
    virtual ~ItemVisitor() = default;

    virtual void itemBegins(Item& item) = 0;
    virtual void childrenBegin(Item& item) = 0;
    virtual void childrenEnd(Item& item) = 0;
    virtual void itemEnds(Item& item) = 0;
    // True when the observer itself produces (writing) or takes (reading) chunk bytes.
    virtual bool wantsChunkData() const = 0;
    // Writing: writes the chunk's bytes to the stream; returns the write's success.
    virtual bool chunkData(const BinaryChunk& chunk, GP::Stream& stream) = 0;
    // Reading: consumes `count` chunk bytes from the stream; returns success.
    virtual bool chunkData(BinaryChunk& chunk, GP::Stream& stream, uint64_t count) = 0;
};

} // namespace OVN::SOUND
