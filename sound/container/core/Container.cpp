#include "sound/container/core/Container.h"

#include "sound/container/core/Init.h"
#include "sound/container/core/Item.h"
#include "sound/container/core/ItemFactory.h"
#include "sound/container/core/ItemTree.h"
#include "sound/container/core/WriteContext.h"

#include "platform/Stream.h"

#include <algorithm>

namespace OVN::SOUND {

namespace {
// A child entry (key, domain, kind) and the smallest item record: header, base frame and an
// empty child list.
constexpr uint64_t kMinStoredChildSize = 12 + 40 + 24 + 8;
} // namespace

Container::Container() = default;

Container::~Container()
{
    clear();
}

Item* Container::find(uint32_t key) const
{
    if (!containsKey(key))
        return nullptr;
    for (const Entry& entry : m_entries)
        if (entry.key == key)
            return entry.item.get();
    return nullptr;
}

int64_t Container::indexOf(const Item* item) const
{
    if (!item)
        return -1;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].item.get() == item)
            return int64_t(i);
    return -1;
}

bool Container::append(uint32_t key, std::unique_ptr<Item>& item)
{
    if (!item || containsKey(key))
        return false;
    m_entries.push_back(Entry{key, std::move(item)});
    m_keys.insert(key);
    return true;
}

std::unique_ptr<Item> Container::remove(uint32_t index)
{
    if (index >= m_entries.size())
        return nullptr;
    std::unique_ptr<Item> item = std::move(m_entries[index].item);
    m_keys.erase(m_entries[index].key);
    m_entries.erase(m_entries.begin() + index);
    return item;
}

void Container::move(uint32_t from, uint32_t to)
{
    if (from >= m_entries.size() || to >= m_entries.size() || from == to)
        return;
    if (from < to)
        std::rotate(m_entries.begin() + from, m_entries.begin() + from + 1, m_entries.begin() + to + 1);
    else
        std::rotate(m_entries.begin() + to, m_entries.begin() + from, m_entries.begin() + from + 1);
}

void Container::clear()
{
    // Children go before the list itself, newest first, as a parent takes its subtree down.
    while (!m_entries.empty())
        m_entries.pop_back();
    m_keys.clear();
}

Status Container::writeChildren(GP::Stream& stream, WriteContext& context) const
{
    stream.writeUInt32(1);
    stream.writeUInt32(size());
    for (const Entry& entry : m_entries) {
        stream.writeUInt32(entry.key);
        stream.writeUInt32(entry.item->getDomainId());
        stream.writeUInt32(entry.item->getKindId());
        const Status status = writeItemTree(*entry.item, stream, context);
        if (!status.isSuccess())
            return status;
    }
    return Status::kSuccess;
}

Status Container::readChildren(Item& owner, GP::Stream& stream, ReadContext& context)
{
    clear();
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    const uint32_t count = stream.readUInt32();
    if (!stream.canHold(uint64_t(count) * kMinStoredChildSize))
        return Status::kBadLength;
    ItemFactory* factory = installedItemFactory();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t key = stream.readUInt32();
        const uint32_t domain = stream.readUInt32();
        const uint32_t kind = stream.readUInt32();
        std::unique_ptr<Item> child = factory ? factory->createItem(kind, domain) : nullptr;
        if (!child && factory)
            child = factory->createGenericItem(peekItemFrames(stream));
        if (!child)
            return Status::kNoItem;
        const Status status = readItemTree(*child, stream, context);
        if (!status.isSuccess())
            return status;
        owner.appendChild(key, child); // a repeated key keeps the first child
    }
    return Status::kSuccess;
}

} // namespace OVN::SOUND
