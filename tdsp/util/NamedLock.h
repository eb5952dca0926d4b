#pragma once
// A critical section with a name, created with the name and destroyed with the record. Users
// enter, try to enter and leave `criticalSection` directly, on any thread.

#include "tdsp/util/CriticalSection.h"
#include "tdsp/util/String.h"

#include <memory>

namespace Util {

class NamedLock {
public:
    explicit NamedLock(String lockName);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    const String& GetName() const { return name; }

    String name;
    CriticalSection* criticalSection = nullptr;
};

} // namespace Util
