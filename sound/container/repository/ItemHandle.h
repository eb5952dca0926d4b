#pragma once
// Non-owning references to items of a repository: a plain item handle and the typed handles
// that keep their item only when it is of their kind. Valid only while the item lives. Plain
// values; the tree's thread.

#include "sound/container/core/Item.h"

namespace OVN::SOUND {

class ItemHandle {
public:
    ItemHandle() = default;
    explicit ItemHandle(Item* item) : m_item(item) {}
    virtual ~ItemHandle() = default;
    ItemHandle(const ItemHandle&) = default;
    ItemHandle& operator=(const ItemHandle&) = default;

    Item* item() const { return m_item; }
    bool empty() const { return m_item == nullptr; }
    explicit operator bool() const { return m_item != nullptr; }

protected:
    Item* m_item = nullptr;
};

class HItem : public ItemHandle {
public:
    HItem() = default;
    explicit HItem(Item* item) : ItemHandle(item) {}
};

// A handle that holds its item only when the item is of the class's kind.
template <class T, uint32_t Kind>
class TypedItemHandle : public HItem {
public:
    TypedItemHandle() = default;
    explicit TypedItemHandle(const HItem& handle) : HItem(accepts(handle.item()) ? handle.item() : nullptr) {}
    explicit TypedItemHandle(Item* item) : HItem(accepts(item) ? item : nullptr) {}

    T* get() const { return dynamic_cast<T*>(m_item); }
    T* operator->() const { return get(); }

private:
    static bool accepts(const Item* item)
    {
        return item && item->isKindOf(Kind, kDomainId) && dynamic_cast<const T*>(item) != nullptr;
    }
};

} // namespace OVN::SOUND
