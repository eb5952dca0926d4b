#pragma once
// The process's one elevated registry server, handed to each thread that asks with a reference
// count per thread. The thread that started the server keeps it registered until it gives its
// last reference back, unless it is the library's start thread, whose registration lasts
// until stopCom. Any thread; its own mutex.

#include "platform/registry/ElevatedRegistryServer.h"

#include <memory>
#include <thread>

namespace OVN::GP::DETAIL {

class ServerCache {
public:
    // The calling thread's server, starting it on first use; null when it cannot be started.
    static std::shared_ptr<ElevatedRegistryServer> acquire();
    // Gives back one reference taken by acquire on this thread.
    static void release(const std::shared_ptr<ElevatedRegistryServer>& server);

    // The thread on which the library started (see startComAndTestElevation); a default id
    // when none.
    static void setStartThread(std::thread::id thread);
    static std::thread::id startThread();
    // Drops the process-wide registration (threads holding references keep them).
    static void revokeRegistration();
};

} // namespace OVN::GP::DETAIL
