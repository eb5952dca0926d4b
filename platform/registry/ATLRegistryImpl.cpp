#include "platform/registry/ATLRegistryImpl.h"

#include "platform/TextConversion.h"
#include "platform/registry/ElevatedRegistryServer.h"
#include "sys/registry/Key.h"

#include <bit>
#include <vector>

namespace OVN::GP::DETAIL {

namespace reg = vt::sys::registry;

namespace {

constexpr unsigned scopeUser = 0;
constexpr unsigned scopeMachine = 1;
constexpr unsigned scopeUserThenMachine = 2;

// A text value's UTF-8 up to its first NUL: a multi-string gives its first string, an
// expandable string stays unexpanded.
std::string textUpToNul(const reg::Value& value) {
    const std::u16string& text =
        value.type == reg::ValueType::MultiSz ? (value.strings.empty() ? std::u16string() : value.strings.front())
                                              : value.text;
    return wideToUtf8(text.substr(0, text.find(u'\0')));
}

bool isText(reg::ValueType type) {
    return type == reg::ValueType::Sz || type == reg::ValueType::ExpandSz || type == reg::ValueType::MultiSz;
}

} // namespace

ATLRegistryImpl::ATLRegistryImpl() = default;
ATLRegistryImpl::~ATLRegistryImpl() = default;

void ATLRegistryImpl::initialize(const std::string& path) {
    userKey.reset();
    machineKey.reset();
    machineKey32.reset();
    productKeyPath = path;

    auto key = std::make_unique<Key>();
    if (Key::create(reg::Hive::CurrentUser, reg::View::Bits64, "Software\\Orvanne\\" + path, *key) ==
        reg::Status::Success)
        userKey = std::move(key);

    const std::string machinePath = "SOFTWARE\\Orvanne\\" + path;
    key = std::make_unique<Key>();
    machineKeyReadOnly = true;
    if (!readOnly && Key::create(reg::Hive::LocalMachine, reg::View::Bits64, machinePath, *key) ==
                         reg::Status::Success) {
        machineKeyReadOnly = false;
        machineKey = std::move(key);
    } else if (Key::open(reg::Hive::LocalMachine, reg::View::Bits64, machinePath, reg::Access::Read, *key) ==
               reg::Status::Success) {
        machineKey = std::move(key);
    }

    key = std::make_unique<Key>();
    if (Key::open(reg::Hive::LocalMachine, reg::View::Bits32, machinePath, reg::Access::Read, *key) ==
        reg::Status::Success)
        machineKey32 = std::move(key);
    open = true;
}

bool ATLRegistryImpl::readDword(const char* name, unsigned scope, uint32_t& out) {
    if (!name)
        return false;
    std::vector<Key*> chain;
    if (scope == scopeUser || scope == scopeUserThenMachine)
        chain.push_back(userKey.get());
    if (scope == scopeMachine || scope == scopeUserThenMachine) {
        chain.push_back(machineKey.get());
        chain.push_back(machineKey32.get());
    }
    for (Key* key : chain) {
        reg::Value value;
        if (!key || key->queryValue(name, value) != reg::Status::Success)
            continue;
        // Whatever its type, data that fits in four bytes is the number (missing high bytes 0).
        const std::vector<uint8_t> data = value.data();
        if (data.size() > 4)
            continue;
        out = 0;
        for (size_t i = 0; i < data.size(); ++i)
            out |= static_cast<uint32_t>(data[i]) << (8 * i);
        return true;
    }
    return false;
}

bool ATLRegistryImpl::getFloat(const char* name, float defaultValue, float& out, unsigned scope) {
    uint32_t bits = 0;
    const bool found = readDword(name, scope, bits);
    out = found ? std::bit_cast<float>(bits) : defaultValue;
    return found;
}

bool ATLRegistryImpl::getBool(const char* name, bool defaultValue, int32_t& out, unsigned scope) {
    uint32_t number = 0;
    const bool found = readDword(name, scope, number);
    out = found ? static_cast<int32_t>(number) : (defaultValue ? 1 : 0);
    return found;
}

bool ATLRegistryImpl::getInt(const char* name, int defaultValue, int& out, unsigned scope) {
    uint32_t number = 0;
    const bool found = readDword(name, scope, number);
    out = found ? static_cast<int>(number) : defaultValue;
    return found;
}

bool ATLRegistryImpl::getString(const char* name, std::string& out, unsigned scope) {
    if (!name)
        return false;
    std::vector<Key*> chain;
    if (scope == scopeUser || scope == scopeUserThenMachine)
        chain.push_back(userKey.get());
    if (scope == scopeMachine || scope == scopeUserThenMachine) {
        chain.push_back(machineKey.get());
        chain.push_back(machineKey32.get());
    }
    for (Key* key : chain) {
        reg::Value value;
        if (!key || key->queryValue(name, value) != reg::Status::Success)
            continue;
        // A value of another type counts as found and leaves out as it was.
        if (isText(value.type))
            out = textUpToNul(value);
        return true;
    }
    return false;
}

bool ATLRegistryImpl::elevatedServer() {
    if (!server)
        server = createElevatedRegistryServer();
    return server && server->setSubKey(utf8ToWide(productKeyPath)) == serverOk;
}

bool ATLRegistryImpl::writeValue(const char* name, const reg::Value& value, unsigned scope) {
    if (!name)
        return false;
    if (scope == scopeMachine && readOnly)
        return false;
    if (scope == scopeUserThenMachine && machineKeyReadOnly) {
        if (!elevatedServer())
            return false;
        const std::u16string wideName = utf8ToWide(name);
        if (value.type == reg::ValueType::Dword)
            return server->setDwordValue(wideName, static_cast<uint32_t>(value.number)) == serverOk;
        return server->setStringValue(wideName, value.text) == serverOk;
    }
    Key* key = scope == scopeUser ? userKey.get() : machineKey.get();
    return key && key->setValue(name, value) == reg::Status::Success;
}

bool ATLRegistryImpl::setFloat(const char* name, float value, unsigned scope) {
    return writeValue(name, reg::Value::dword(std::bit_cast<uint32_t>(value)), scope);
}

bool ATLRegistryImpl::setBool(const char* name, bool value, unsigned scope) {
    return writeValue(name, reg::Value::dword(value ? 1 : 0), scope);
}

bool ATLRegistryImpl::setInt(const char* name, int value, unsigned scope) {
    return writeValue(name, reg::Value::dword(static_cast<uint32_t>(value)), scope);
}

bool ATLRegistryImpl::setString(const char* name, const std::string& value, unsigned scope) {
    return writeValue(name, reg::Value::sz(utf8ToWide(value)), scope);
}

bool ATLRegistryImpl::createMachineKey(bool wow6432Node) {
    if (!elevatedServer())
        return false;
    return server->setBaseKey(wow6432Node ? u"SOFTWARE\\Wow6432Node\\Orvanne\\" : u"SOFTWARE\\Orvanne\\") ==
           serverOk;
}

bool ATLRegistryImpl::deleteValue(const char* name, bool machine) {
    Key* key = machine ? machineKey.get() : userKey.get();
    return name && key && key->deleteValue(name) == reg::Status::Success;
}

bool ATLRegistryImpl::deleteTree(Key& parent, const std::string& name) {
    Key sub;
    if (parent.openSubKey(name, reg::Access::ReadWrite, sub) != reg::Status::Success)
        return false;
    std::string child;
    for (;;) {
        const reg::Status status = sub.enumSubKey(0, child);
        if (status == reg::Status::NoMoreItems)
            break;
        if (status != reg::Status::Success || !deleteTree(sub, child))
            return false;
    }
    sub.close();
    return parent.deleteSubKey(name) == reg::Status::Success;
}

bool ATLRegistryImpl::deleteKey(const char* subKeyName, bool machine) {
    Key* key = machine ? machineKey.get() : userKey.get();
    return subKeyName && key && deleteTree(*key, subKeyName);
}

bool ATLRegistryImpl::reservedQuery() {
    return false;
}

void ATLRegistryImpl::flush() {
    if (userKey)
        userKey->flush();
    if (machineKey)
        machineKey->flush();
}

bool ATLRegistryImpl::isMachineKeyReadOnly() {
    return machineKeyReadOnly;
}

void ATLRegistryImpl::setReadOnly() {
    readOnly = true;
}

} // namespace OVN::GP::DETAIL
