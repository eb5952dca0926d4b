#pragma once
// Inside of the sound database: the lock-and-check preamble of every operation.

#include "sound/db/Database.h"
#include "sound/db/Storage.h"

#include <mutex>

namespace OVN::DB::detail {

// Holds the database mutex for an operation and finds the open storage (null, logged, when the
// database is closed).
class Access {
public:
    explicit Access(const char* operation);
    Storage* operator->() const { return m_storage; }
    Storage& operator*() const { return *m_storage; }
    explicit operator bool() const { return m_storage != nullptr; }

    bool item(int32_t item) const;
    bool entry(int32_t entry) const;
    bool key(int32_t key) const;
    bool set(int32_t set) const;

private:
    bool check(int32_t value, int32_t limit, const char* what) const;
    std::lock_guard<std::recursive_mutex> m_lock;
    const char* m_operation;
    Storage* m_storage;
};

} // namespace OVN::DB::detail
