#include "platform/registry/RegistryKey.h"

#include "platform/TextConversion.h"
#include "platform/registry/ElevatedRegistryServer.h"
#include "platform/registry/ProcessElevation.h"
#include "platform/registry/Registry.h"
#include "sys/registry/Key.h"

#include <mutex>
#include <utility>

namespace OVN::GP {

namespace reg = vt::sys::registry;

namespace {

// A name buffer of 255 characters (NUL included) holds names of up to 254.
constexpr size_t nameBufferLength = 255;

bool startsWithSoftware(const std::string& path) {
    static constexpr char prefix[] = "software\\";
    if (path.size() < sizeof prefix - 1)
        return false;
    for (size_t i = 0; i < sizeof prefix - 1; ++i) {
        char c = path[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool isText(reg::ValueType type) {
    return type == reg::ValueType::Sz || type == reg::ValueType::ExpandSz || type == reg::ValueType::MultiSz;
}

std::string upToNul(const std::u16string& text) {
    return wideToUtf8(text.substr(0, text.find(u'\0')));
}

bool textFrom(const reg::Key& key, const char* name, std::string& out) {
    reg::Value value;
    if (key.queryValue(name, value) != reg::Status::Success || !isText(value.type))
        return false;
    out = upToNul(value.type == reg::ValueType::MultiSz
                      ? (value.strings.empty() ? std::u16string() : value.strings.front())
                      : value.text);
    return true;
}

bool intFrom(const reg::Key& key, const char* name, int& out) {
    reg::Value value;
    if (key.queryValue(name, value) != reg::Status::Success || value.type != reg::ValueType::Dword)
        return false;
    out = static_cast<int>(static_cast<uint32_t>(value.number));
    return true;
}

} // namespace

RegistryKey::RegistryKey() = default;

RegistryKey::~RegistryKey() {
    close();
}

bool RegistryKey::open(const std::string& keyPath, unsigned openFlags) {
    std::lock_guard lock(Registry::mutex());
    close();
    if (isProcessElevated())
        openFlags &= ~ThroughServer;
    flags = openFlags;

    if ((flags & Read) && (flags & MergedRead)) {
        path = keyPath;
        const struct {
            reg::Hive hive;
            reg::View view;
        } places[3] = {{reg::Hive::CurrentUser, reg::View::Bits64},
                       {reg::Hive::LocalMachine, reg::View::Bits64},
                       {reg::Hive::LocalMachine, reg::View::Bits32}};
        for (size_t i = 0; i < mergedKeys.size(); ++i) {
            if (i == 0 && (flags & NoUserKey))
                continue;
            auto key = std::make_unique<Key>();
            if (Key::open(places[i].hive, places[i].view, path, reg::Access::Read, *key) != reg::Status::Success)
                continue;
            mergedKeys[i] = std::move(key);
            if (!handle) {
                handle = mergedKeys[i].get();
                userHive = i == 0;
            }
        }
        if (!handle)
            close();
        return handle != nullptr;
    }

    const reg::Access access = (flags & (Write | Create)) ? reg::Access::ReadWrite : reg::Access::Read;
    reg::Hive hive;
    reg::View keyView = reg::View::Bits64;
    if (flags & CurrentUser) {
        hive = reg::Hive::CurrentUser;
        userHive = true;
        view = 0;
        path = keyPath;
    } else if (flags & LocalMachine) {
        hive = reg::Hive::LocalMachine;
        userHive = false;
        view = 1;
        path = keyPath;
        if (flags & ThroughServer) {
            useServer = true;
            if (flags & View32) {
                view = 2;
                // The server works in the 64-bit view, where the 32-bit keys lie below "Wow6432Node".
                if (startsWithSoftware(path))
                    path = "Software\\Wow6432Node\\" + path.substr(9);
            }
            if (!connect()) {
                close();
                return false;
            }
            disconnect();
            openedThroughServer = true;
            return true;
        }
        if (flags & View32) {
            keyView = reg::View::Bits32;
            view = 2;
        }
    } else {
        close();
        return false;
    }

    auto key = std::make_unique<Key>();
    if (Key::open(hive, keyView, path, access, *key) != reg::Status::Success &&
        (!(flags & Create) || Key::create(hive, keyView, path, *key) != reg::Status::Success)) {
        close();
        return false;
    }
    ownKey = std::move(key);
    handle = ownKey.get();
    return true;
}

void RegistryKey::close() {
    if (ownKey)
        ownKey->flush();
    if (server)
        disconnect();
    ownKey.reset();
    for (auto& key : mergedKeys)
        key.reset();
    handle = nullptr;
    path.clear();
    parentPath.clear();
    leafName.clear();
    userHive = true;
    flags = 0;
    view = 3;
    useServer = false;
    openedThroughServer = false;
}

bool RegistryKey::isOpen() const {
    return openedThroughServer || handle != nullptr;
}

bool RegistryKey::exists(const std::string& keyPath, unsigned openFlags) {
    RegistryKey key;
    return key.open(keyPath, openFlags & ~static_cast<unsigned>(Create));
}

bool RegistryKey::connect() {
    server = Registry::acquireServer();
    if (!server)
        return false;
    const size_t split = path.rfind('\\');
    parentPath = split == std::string::npos ? std::string() : path.substr(0, split);
    leafName = split == std::string::npos ? path : path.substr(split + 1);
    if ((!parentPath.empty() && server->setBaseKey(utf8ToWide(parentPath)) != serverOk) ||
        server->setSubKey(utf8ToWide(leafName)) != serverOk) {
        disconnect();
        return false;
    }
    return true;
}

void RegistryKey::disconnect() {
    Registry::releaseServer(server);
    server.reset();
}

bool RegistryKey::enumerateValues(std::vector<ValueInfo>& values) {
    std::lock_guard lock(Registry::mutex());
    std::vector<std::pair<const Key*, int>> keys;
    Key temporary;
    if (handle && view == 3) {
        for (size_t i = 0; i < mergedKeys.size(); ++i)
            if (mergedKeys[i])
                keys.emplace_back(mergedKeys[i].get(), static_cast<int>(i));
    } else if (handle) {
        keys.emplace_back(handle, view);
    } else if (useServer && view != 3) {
        // Listing is not among the server's operations: read the key directly for this call.
        if (Key::open(userHive ? reg::Hive::CurrentUser : reg::Hive::LocalMachine, reg::View::Bits64, path,
                      reg::Access::Read, temporary) == reg::Status::Success)
            keys.emplace_back(&temporary, view);
    }
    for (const auto& [key, location] : keys) {
        std::string name;
        reg::ValueType type = reg::ValueType::None;
        for (uint32_t index = 0; key->enumValue(index, name, &type) == reg::Status::Success; ++index) {
            // A name too long for the listing's buffer is left out; the values after it still count.
            if (utf8ToWide(name).size() >= nameBufferLength)
                continue;
            if (type == reg::ValueType::Dword || type == reg::ValueType::Qword)
                values.push_back({name, 1, location});
            else if (isText(type))
                values.push_back({name, 2, location});
        }
    }
    return !values.empty();
}

bool RegistryKey::readText(const char* name, std::string& out) {
    std::lock_guard lock(Registry::mutex());
    if (!name)
        return false;
    if (handle && view == 3) {
        for (const auto& key : mergedKeys)
            if (key && textFrom(*key, name, out))
                return true;
        return false;
    }
    if (handle)
        return textFrom(*handle, name, out);
    if (!useServer || !connect())
        return false;
    std::u16string text;
    const bool ok = server->getStringValue(utf8ToWide(name), text) == serverOk;
    disconnect();
    if (ok)
        out = upToNul(text);
    return ok;
}

bool RegistryKey::readInt(const char* name, int& out) {
    std::lock_guard lock(Registry::mutex());
    if (!name)
        return false;
    if (handle && view == 3) {
        for (const auto& key : mergedKeys)
            if (key && intFrom(*key, name, out))
                return true;
        return false;
    }
    if (handle)
        return intFrom(*handle, name, out);
    if (!useServer || !connect())
        return false;
    uint32_t number = 0;
    const bool ok = server->getDwordValue(utf8ToWide(name), number) == serverOk;
    disconnect();
    if (ok)
        out = static_cast<int>(number);
    return ok;
}

bool RegistryKey::writeText(const char* name, const std::string& text) {
    std::lock_guard lock(Registry::mutex());
    if (!name || view == 3)
        return false;
    if (useServer) {
        if (!connect())
            return false;
        const bool ok = server->setStringValue(utf8ToWide(name), utf8ToWide(text)) == serverOk;
        disconnect();
        return ok;
    }
    return handle && handle->setValue(name, reg::Value::sz(utf8ToWide(text))) == reg::Status::Success;
}

bool RegistryKey::writeInt(const char* name, int32_t value) {
    std::lock_guard lock(Registry::mutex());
    if (!name || view == 3)
        return false;
    if (useServer) {
        if (!connect())
            return false;
        const bool ok = server->setDwordValue(utf8ToWide(name), static_cast<uint32_t>(value)) == serverOk;
        disconnect();
        return ok;
    }
    return handle && handle->setValue(name, reg::Value::dword(static_cast<uint32_t>(value))) == reg::Status::Success;
}

bool RegistryKey::getString(const std::string& name, std::string& out) {
    return readText(name.c_str(), out);
}

bool RegistryKey::getString(const char* name, std::string& out) {
    return readText(name, out);
}

bool RegistryKey::getInt(const std::string& name, int& out) {
    return readInt(name.c_str(), out);
}

bool RegistryKey::getInt(const char* name, int& out) {
    return readInt(name, out);
}

bool RegistryKey::getBool(const std::string& name, bool& out) {
    int number = 0;
    if (!readInt(name.c_str(), number))
        return false;
    out = number != 0;
    return true;
}

bool RegistryKey::setString(const std::string& name, const std::string& text) {
    return writeText(name.c_str(), text);
}

bool RegistryKey::setString(const char* name, const std::string& text) {
    return writeText(name, text);
}

bool RegistryKey::setInt(const std::string& name, int32_t value) {
    return writeInt(name.c_str(), value);
}

bool RegistryKey::setInt(const char* name, int32_t value) {
    return writeInt(name, value);
}

bool RegistryKey::setBool(const std::string& name, bool value) {
    return writeInt(name.c_str(), value ? 1 : 0);
}

bool RegistryKey::setBool(const char* name, bool value) {
    return writeInt(name, value ? 1 : 0);
}

} // namespace OVN::GP
