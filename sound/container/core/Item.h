#pragma once
// The base of every node of a sound container tree: identity, payload-not-loaded flag, keyed
// children it owns, and the virtual operations through which the tree reader and writer drive
// every item class. A tree is used by one thread at a time and holds no locks.

#include "sound/container/core/Container.h"
#include "sound/container/core/ItemId.h"
#include "sound/container/core/ItemKinds.h"
#include "sound/container/core/Status.h"

#include <cstdint>
#include <memory>

namespace OVN::GP {
class Stream;
}

namespace OVN::SOUND {

class PropertyList;
class ReadContext;
class WriteContext;

class Item {
public:
    static constexpr uint32_t kKind = kKindItem;
    static constexpr uint32_t kFrameVersion = 1;
    static constexpr uint32_t kFlagPayloadNotLoaded = 1u << 0;
    // The base item's frame: 20-byte header and the content word.
    static constexpr uint64_t kBaseFrameSize = 24;

    Item();
    virtual ~Item();
    Item& operator=(const Item&) = delete;

    virtual uint32_t getDomainId() const;
    virtual uint32_t getKindId() const;
    virtual const char* getTypeName() const;
    virtual bool isKindOf(uint32_t kind, uint32_t domain) const;
    // A new item of the same class: fields and flags copied, a new identity, every child cloned
    // under its key. The copy has no parent.
    virtual std::unique_ptr<Item> clone() const;
    virtual void getProperties(PropertyList& list) const;
    virtual void setProperties(const PropertyList& list);
    // Appends under an automatic key; takes the item only when it returns true.
    virtual bool addChild(std::unique_ptr<Item>& item);
    virtual uint32_t getChildCount() const;
    // The class frame: each class level opens its frame, writes its base's frame, then its own
    // fields. Reading expects the stream at the outermost frame header.
    virtual Status write(GP::Stream& stream, WriteContext& context);
    virtual Status read(GP::Stream& stream, ReadContext& context);
    // Hooks around an item and its child list; the base tells the context's observers.
    virtual void beginWrite(GP::Stream& stream, WriteContext& context);
    virtual void endWrite(GP::Stream& stream, WriteContext& context);
    virtual void beginRead(GP::Stream& stream, ReadContext& context);
    virtual void endRead(GP::Stream& stream, ReadContext& context);
    virtual void beginWriteChildren(GP::Stream& stream, WriteContext& context);
    virtual void endWriteChildren(GP::Stream& stream, WriteContext& context);
    virtual void beginReadChildren(GP::Stream& stream, ReadContext& context);
    virtual void endReadChildren(GP::Stream& stream, ReadContext& context);

    Item* parent() const { return m_parent; }
    const ItemId& id() const { return m_id; }
    void setId(const ItemId& id) { m_id = id; }
    uint32_t flags() const { return m_flags; }
    bool isPayloadLoaded() const { return (m_flags & kFlagPayloadNotLoaded) == 0; }
    void setPayloadNotLoaded(bool notLoaded);

    Container& children() { return m_children; }
    const Container& children() const { return m_children; }
    // The child at that list position, or nothing.
    Item* childAt(uint32_t index) const;
    // The first child under the key, or nothing.
    Item* childWithKey(uint32_t key) const { return m_children.find(key); }
    // The child's key; false when it is not a child of this item.
    bool keyOf(const Item* child, uint32_t& key) const;

    // Makes an item through the installed factory and adds it with addChild.
    Item* createChild(uint32_t kind, uint32_t domain);
    // Makes an item through the installed factory and adds it under the key, when free.
    Item* createChildWithKey(uint32_t kind, uint32_t domain, uint32_t key);
    // Moves this item to another parent (or detaches it), keeping its key.
    bool setParent(Item* newParent);
    // Takes a child out of the list; nothing when it is not a child.
    std::unique_ptr<Item> removeChild(const Item* child);
    // Appends under the smallest free key counting up from firstKey; takes the item only on
    // success.
    bool appendChildFromKey(uint32_t firstKey, std::unique_ptr<Item>& item);

    // Reads the payloads that a filtered read skipped, from the stream that read the tree.
    Status loadDeferred(GP::Stream& stream, ReadContext& context, uint32_t levels);

protected:
    // For clone: copies flags and children (cloned), draws a new identity, no parent.
    Item(const Item& other);

    // Appends under the key when free, sets the parent; takes the item only on success.
    bool appendChild(uint32_t key, std::unique_ptr<Item>& item);
    // The base item's own read after its frame header: checks the content word.
    Status readBaseContent(GP::Stream& stream);

private:
    friend class Container;

    Item* m_parent = nullptr;
    Container m_children;
    uint32_t m_flags = 0;
    ItemId m_id;
};

} // namespace OVN::SOUND
