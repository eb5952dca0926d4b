#include "sound/container/core/Item.h"

#include "sound/container/core/Init.h"
#include "sound/container/core/ItemFactory.h"
#include "sound/container/core/ItemFrameWriter.h"
#include "sound/container/core/ItemTree.h"
#include "sound/container/core/ItemVisitor.h"
#include "sound/container/core/ReadContext.h"
#include "sound/container/core/StreamAccess.h"
#include "sound/container/core/WriteContext.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

namespace {

template <class Context>
void notify(Context& context, void (ItemVisitor::*event)(Item&), Item& item)
{
    if (context.firstObserver)
        (context.firstObserver->*event)(item);
    if (context.secondObserver)
        (context.secondObserver->*event)(item);
}

} // namespace

Item::Item() : m_id(ItemId::createRandom()) {}

Item::Item(const Item& other) : m_flags(other.m_flags), m_id(ItemId::createRandom())
{
    for (const Container::Entry& entry : other.m_children) {
        std::unique_ptr<Item> copy = entry.item->clone();
        appendChild(entry.key, copy);
    }
}

Item::~Item() = default;

uint32_t Item::getDomainId() const
{
    return kDomainId;
}

uint32_t Item::getKindId() const
{
    return kKind;
}

const char* Item::getTypeName() const
{
    return "Item";
}

bool Item::isKindOf(uint32_t kind, uint32_t domain) const
{
    return kind == kKind && domain == kDomainId;
}

std::unique_ptr<Item> Item::clone() const
{
    return std::unique_ptr<Item>(new Item(*this));
}

void Item::getProperties(PropertyList&) const {}

void Item::setProperties(const PropertyList&) {}

bool Item::addChild(std::unique_ptr<Item>& item)
{
    if (!item)
        return false;
    uint32_t key = m_children.size();
    while (m_children.containsKey(key)) {
        if (key == 0xFFFFFFFEu)
            return false;
        ++key;
    }
    return appendChild(key, item);
}

uint32_t Item::getChildCount() const
{
    return m_children.size();
}

Status Item::write(GP::Stream& stream, WriteContext&)
{
    ItemFrameWriterT<Item> frame(stream);
    stream.writeUInt32(1); // content word
    return Status::kSuccess;
}

Status Item::read(GP::Stream& stream, ReadContext&)
{
    skipFrameHeader(stream);
    return readBaseContent(stream);
}

Status Item::readBaseContent(GP::Stream& stream)
{
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    setPayloadNotLoaded(false);
    return Status::kSuccess;
}

void Item::beginWrite(GP::Stream&, WriteContext& context)
{
    notify(context, &ItemVisitor::itemBegins, *this);
}

void Item::endWrite(GP::Stream&, WriteContext& context)
{
    notify(context, &ItemVisitor::itemEnds, *this);
}

void Item::beginRead(GP::Stream&, ReadContext& context)
{
    notify(context, &ItemVisitor::itemBegins, *this);
}

void Item::endRead(GP::Stream&, ReadContext& context)
{
    notify(context, &ItemVisitor::itemEnds, *this);
}

void Item::beginWriteChildren(GP::Stream&, WriteContext& context)
{
    notify(context, &ItemVisitor::childrenBegin, *this);
}

void Item::endWriteChildren(GP::Stream&, WriteContext& context)
{
    notify(context, &ItemVisitor::childrenEnd, *this);
}

void Item::beginReadChildren(GP::Stream&, ReadContext& context)
{
    notify(context, &ItemVisitor::childrenBegin, *this);
}

void Item::endReadChildren(GP::Stream&, ReadContext& context)
{
    notify(context, &ItemVisitor::childrenEnd, *this);
}

void Item::setPayloadNotLoaded(bool notLoaded)
{
    if (notLoaded)
        m_flags |= kFlagPayloadNotLoaded;
    else
        m_flags &= ~kFlagPayloadNotLoaded;
}

Item* Item::childAt(uint32_t index) const
{
    return index < m_children.size() ? m_children.at(index).item.get() : nullptr;
}

bool Item::keyOf(const Item* child, uint32_t& key) const
{
    const int64_t index = m_children.indexOf(child);
    if (index < 0)
        return false;
    key = m_children.at(uint32_t(index)).key;
    return true;
}

bool Item::appendChild(uint32_t key, std::unique_ptr<Item>& item)
{
    if (!item || m_children.containsKey(key))
        return false;
    Item* raw = item.get();
    if (!m_children.append(key, item))
        return false;
    raw->m_parent = this;
    return true;
}

bool Item::appendChildFromKey(uint32_t firstKey, std::unique_ptr<Item>& item)
{
    if (!item)
        return false;
    uint32_t key = firstKey;
    while (m_children.containsKey(key)) {
        if (key == 0xFFFFFFFEu)
            return false;
        ++key;
    }
    return appendChild(key, item);
}

Item* Item::createChild(uint32_t kind, uint32_t domain)
{
    ItemFactory* factory = installedItemFactory();
    if (!factory)
        return nullptr;
    std::unique_ptr<Item> item = factory->createItem(kind, domain);
    Item* raw = item.get();
    return item && addChild(item) ? raw : nullptr;
}

Item* Item::createChildWithKey(uint32_t kind, uint32_t domain, uint32_t key)
{
    ItemFactory* factory = installedItemFactory();
    if (!factory)
        return nullptr;
    std::unique_ptr<Item> item = factory->createItem(kind, domain);
    Item* raw = item.get();
    return item && appendChild(key, item) ? raw : nullptr;
}

// Ownership follows the list: an item handed to a new parent is owned by it; an item detached
// with an empty new parent is handed to the caller, who must own it from then on.
bool Item::setParent(Item* newParent)
{
    if (!m_parent) {
        if (!newParent)
            return true;
        std::unique_ptr<Item> self(this);
        if (newParent->addChild(self))
            return true;
        self.release(); // still the caller's
        return false;
    }
    uint32_t key = 0;
    if (!m_parent->keyOf(this, key))
        return false;
    // A clash under the new parent would leave the item in no list at all, and so lose it:
    // refuse the move before anything changes.
    if (newParent && newParent->m_children.containsKey(key))
        return false;
    std::unique_ptr<Item> self = m_parent->removeChild(this);
    if (!newParent) {
        self.release();
        return true;
    }
    return newParent->appendChild(key, self);
}

std::unique_ptr<Item> Item::removeChild(const Item* child)
{
    const int64_t index = m_children.indexOf(child);
    if (index < 0)
        return nullptr;
    std::unique_ptr<Item> item = m_children.remove(uint32_t(index));
    item->m_parent = nullptr;
    return item;
}

Status Item::loadDeferred(GP::Stream& stream, ReadContext& context, uint32_t levels)
{
    bool payloadRead = false;
    if (!isPayloadLoaded()) {
        DeferredItemMap* map = context.deferredItems();
        if (!map)
            return Status::kNoDeferredEntry;
        const auto found = map->find(this);
        if (found == map->end())
            return Status::kNoDeferredEntry;
        const DeferredItem& entry = found->second;
        context.depth = entry.depth;
        context.currentHeader = &entry.header;
        context.depthLimit = levels;
        if (!context.skipsPayload(*this)) {
            beginRead(stream, context);
            if (!seekStream(stream, entry.position))
                return Status::kBadLength;
            const Status status = read(stream, context);
            if (!status.isSuccess())
                return status;
            const uint64_t frameEnd = entry.position + kFrameHeaderSize + entry.skippedLength;
            const Status placed = finishFrame(stream, frameEnd);
            if (!placed.isSuccess())
                return placed;
            payloadRead = true;
        }
    }
    Status result = Status::kSuccess;
    if (levels != 0) {
        beginReadChildren(stream, context);
        for (const Container::Entry& entry : m_children) {
            const Status status = entry.item->loadDeferred(stream, context, levels - 1);
            if (!status.isSuccess()) {
                // Reported, not swallowed: the caller must know that part stayed unloaded.
                result = status;
                break;
            }
        }
        endReadChildren(stream, context);
    }
    if (payloadRead)
        endRead(stream, context);
    return result;
}

} // namespace OVN::SOUND
