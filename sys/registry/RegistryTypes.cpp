#include "sys/registry/RegistryTypes.h"

#include "sys/registry/HiveFile.h"

#include <utility>

namespace vt::sys::registry {

namespace {
thread_local std::string lastError;
} // namespace

const char* statusText(Status status) {
    switch (status) {
    case Status::Success: return "the operation completed";
    case Status::NotFound: return "the registry key or value does not exist";
    case Status::AccessDenied: return "access to the registry key is denied";
    case Status::InvalidHandle: return "the registry key is not open";
    case Status::InvalidParameter: return "a registry name, path or value is malformed";
    case Status::NoMoreItems: return "no more registry entries";
    case Status::CorruptHive: return "the registry hive file is corrupt";
    case Status::CantRead: return "the registry hive file could not be read";
    case Status::CantWrite: return "the registry hive file could not be written";
    case Status::KeyDeleted: return "the registry key has been deleted";
    }
    return "unknown registry error";
}

const std::string& lastErrorText() {
    return lastError;
}

namespace detail {

void setLastError(std::string text) {
    lastError = std::move(text);
}

void clearLastError() {
    lastError.clear();
}

} // namespace detail

} // namespace vt::sys::registry
