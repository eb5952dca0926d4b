#include "platform/ThreadName.h"

#include <pthread.h>

#include <stdexcept>

namespace OVN::GP {

namespace {

// The kernel's thread name holds 16 bytes including the terminating zero.
constexpr size_t kMaxThreadNameBytes = 15;

thread_local std::string t_fullName;

bool isUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

} // namespace

void setCurrentThreadName(std::string name) {
    std::string shortName = name.substr(0, name.find('\0'));
    if (shortName.size() > kMaxThreadNameBytes) {
        size_t cut = kMaxThreadNameBytes;
        while (cut > 0 && isUtf8Continuation(shortName[cut]))
            --cut;
        shortName.resize(cut);
    }
    t_fullName = std::move(name);
    if (pthread_setname_np(pthread_self(), shortName.c_str()) != 0)
        throw std::runtime_error("Call to SetThreadDescription failed for unknown reason.");
}

const std::string& currentThreadName() { return t_fullName; }

} // namespace OVN::GP
