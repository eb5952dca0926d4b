#include "tdsp/util/NamedLock.h"

namespace Util {

NamedLock::NamedLock(String lockName)
    : name(std::move(lockName))
    , criticalSection(new CriticalSection())
{
}

NamedLock::~NamedLock() { delete criticalSection; }

} // namespace Util
