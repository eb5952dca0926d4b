#pragma once
// The previous and next links of an item of an intrusive doubly linked list (a rack unit in
// its container's list). The links are not owning. Thread of the list's owner.

namespace OVN::GP::DETAIL {

template <class T>
class ListItemImpl {
public:
    T* previous() const { return m_previous; }
    T* next() const { return m_next; }
    void setPrevious(T* item) { m_previous = item; }
    void setNext(T* item) { m_next = item; }

protected:
    ~ListItemImpl() = default;

private:
    T* m_previous = nullptr;
    T* m_next = nullptr;
};

} // namespace OVN::GP::DETAIL
