#include "sys/registry/Key.h"

#include "sys/registry/HiveFile.h"
#include "sys/registry/Unicode.h"

#include <utility>

namespace vt::sys::registry {

using detail::Document;
using detail::HiveFile;

namespace {

Status splitPath(std::string_view path, std::vector<std::string>& names) {
    names.clear();
    if (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    if (path.empty())
        return Status::Success;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('\\', start);
        const std::string_view name = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (name.empty() || !detail::isValidUtf8(name) || detail::utf16Length(name) > maxKeyNameLength ||
            names.size() >= maxKeyDepth) {
            detail::setLastError("invalid registry key path \"" + std::string(path) + "\"");
            return Status::InvalidParameter;
        }
        names.emplace_back(name);
        if (end == std::string_view::npos)
            return Status::Success;
        start = end + 1;
    }
}

std::string joinPath(const std::vector<std::string>& names) {
    std::string path;
    for (const auto& name : names) {
        if (!path.empty())
            path += '\\';
        path += name;
    }
    return path;
}

Status checkValueName(std::string_view name) {
    if (!detail::isValidUtf8(name) || detail::utf16Length(name) > maxValueNameLength) {
        detail::setLastError("invalid registry value name");
        return Status::InvalidParameter;
    }
    return Status::Success;
}

// The member of a "keys" or "values" object whose name matches, or end.
template <typename Json>
auto findMember(Json& members, std::string_view name) {
    auto it = members.begin();
    for (; it != members.end(); ++it)
        if (detail::sameName(it.key(), name))
            break;
    return it;
}

template <typename Json>
Json* findChild(Json& node, std::string_view name) {
    auto keys = node.find("keys");
    if (keys == node.end())
        return nullptr;
    auto it = findMember(*keys, name);
    return it == keys->end() ? nullptr : &*it;
}

template <typename Json>
Json* findKey(Json& root, const std::vector<std::string>& names) {
    Json* node = &root;
    for (const auto& name : names) {
        node = findChild(*node, name);
        if (!node)
            return nullptr;
    }
    return node;
}

// The key's node in a freshly read hive.
Status readNode(const std::string& hiveFile, Hive hive, const std::vector<std::string>& names, Document& document,
                const Document*& node) {
    if (Status status = HiveFile(hive, hiveFile).read(document); status != Status::Success)
        return status;
    node = findKey(std::as_const(detail::rootNode(document)), names);
    return node ? Status::Success : Status::KeyDeleted;
}

// Walks down from node, creating what is missing; answers whether anything was made.
bool createPath(Document*& node, const std::vector<std::string>& names) {
    bool made = false;
    for (const auto& name : names) {
        if (Document* child = findChild(*node, name)) {
            node = child;
            continue;
        }
        Document& keys = (*node)["keys"];
        if (keys.is_null())
            keys = Document::object();
        keys[name] = Document::object();
        node = &keys[name];
        made = true;
    }
    return made;
}

} // namespace

Status Key::open(Hive hive, View view, std::string_view path, Access access, Key& key) {
    detail::clearLastError();
    key.close();
    std::vector<std::string> names;
    if (Status status = splitPath(path, names); status != Status::Success)
        return status;
    const HiveFile file(hive, view);
    const bool write = access == Access::ReadWrite;
    if (write && !file.writable()) {
        detail::setLastError("registry hive \"" + file.path().string() + "\" is read-only for this process");
        return Status::AccessDenied;
    }
    Document document;
    const Document* node = nullptr;
    const std::string hiveFile = file.path().string();
    if (Status status = readNode(hiveFile, hive, names, document, node); status != Status::Success)
        return status == Status::KeyDeleted ? Status::NotFound : status;
    key.open_ = true;
    key.canWrite_ = write;
    key.hive_ = hive;
    key.view_ = view;
    key.hiveFile_ = hiveFile;
    key.path_ = joinPath(names);
    key.names_ = std::move(names);
    return Status::Success;
}

Status Key::create(Hive hive, View view, std::string_view path, Key& key, bool* createdNew) {
    detail::clearLastError();
    key.close();
    if (createdNew)
        *createdNew = false;
    std::vector<std::string> names;
    if (Status status = splitPath(path, names); status != Status::Success)
        return status;
    const HiveFile file(hive, view);
    if (!file.writable()) {
        detail::setLastError("registry hive \"" + file.path().string() + "\" is read-only for this process");
        return Status::AccessDenied;
    }
    bool made = false;
    Document document;
    Status status = file.read(document);
    if (status == Status::Success && !findKey(std::as_const(detail::rootNode(document)), names)) {
        status = file.update([&](Document& fresh, bool& changed) {
            Document* node = &detail::rootNode(fresh);
            made = changed = createPath(node, names);
            return Status::Success;
        });
    }
    if (status != Status::Success)
        return status;
    if (createdNew)
        *createdNew = made;
    key.open_ = true;
    key.canWrite_ = true;
    key.hive_ = hive;
    key.view_ = view;
    key.hiveFile_ = file.path().string();
    key.path_ = joinPath(names);
    key.names_ = std::move(names);
    return Status::Success;
}

Status Key::openSubKey(std::string_view subPath, Access access, Key& key) const {
    if (!open_) {
        detail::clearLastError();
        return Status::InvalidHandle;
    }
    const std::string full = path_.empty() ? std::string(subPath) : path_ + "\\" + std::string(subPath);
    return open(hive_, view_, full, access, key);
}

Status Key::createSubKey(std::string_view subPath, Key& key, bool* createdNew) const {
    if (!open_) {
        detail::clearLastError();
        return Status::InvalidHandle;
    }
    const std::string full = path_.empty() ? std::string(subPath) : path_ + "\\" + std::string(subPath);
    return create(hive_, view_, full, key, createdNew);
}

void Key::close() {
    *this = Key();
}

Status Key::queryValue(std::string_view name, Value& value) const {
    detail::clearLastError();
    if (!open_)
        return Status::InvalidHandle;
    if (Status status = checkValueName(name); status != Status::Success)
        return status;
    Document document;
    const Document* node = nullptr;
    if (Status status = readNode(hiveFile_, hive_, names_, document, node); status != Status::Success)
        return status;
    auto values = node->find("values");
    if (values == node->end())
        return Status::NotFound;
    auto it = findMember(*values, name);
    if (it == values->end())
        return Status::NotFound;
    std::string problem;
    detail::decodeValue(*it, value, problem); // validated when the hive was read
    return Status::Success;
}

Status Key::setValue(std::string_view name, const Value& value) {
    detail::clearLastError();
    if (!open_)
        return Status::InvalidHandle;
    if (!canWrite_)
        return Status::AccessDenied;
    if (Status status = checkValueName(name); status != Status::Success)
        return status;
    Document json;
    if (Status status = detail::encodeValue(value, json); status != Status::Success)
        return status;
    return HiveFile(hive_, hiveFile_).update([&](Document& document, bool& changed) {
        Document* node = findKey(detail::rootNode(document), names_);
        if (!node)
            return Status::KeyDeleted;
        Document& values = (*node)["values"];
        if (values.is_null())
            values = Document::object();
        auto it = findMember(values, name);
        if (it == values.end()) {
            values[std::string(name)] = std::move(json);
            changed = true;
        } else if (*it != json) {
            *it = std::move(json); // keeps the name as it was first written
            changed = true;
        }
        return Status::Success;
    });
}

Status Key::deleteValue(std::string_view name) {
    detail::clearLastError();
    if (!open_)
        return Status::InvalidHandle;
    if (!canWrite_)
        return Status::AccessDenied;
    if (Status status = checkValueName(name); status != Status::Success)
        return status;
    return HiveFile(hive_, hiveFile_).update([&](Document& document, bool& changed) {
        Document* node = findKey(detail::rootNode(document), names_);
        if (!node)
            return Status::KeyDeleted;
        auto values = node->find("values");
        if (values == node->end())
            return Status::NotFound;
        auto it = findMember(*values, name);
        if (it == values->end())
            return Status::NotFound;
        values->erase(it);
        changed = true;
        return Status::Success;
    });
}

Status Key::enumValue(uint32_t index, std::string& name, ValueType* type) const {
    detail::clearLastError();
    if (!open_)
        return Status::InvalidHandle;
    Document document;
    const Document* node = nullptr;
    if (Status status = readNode(hiveFile_, hive_, names_, document, node); status != Status::Success)
        return status;
    auto values = node->find("values");
    if (values == node->end() || index >= values->size())
        return Status::NoMoreItems;
    auto it = values->begin();
    std::advance(it, index);
    name = it.key();
    if (type) {
        Value value;
        std::string problem;
        detail::decodeValue(*it, value, problem);
        *type = value.type;
    }
    return Status::Success;
}

Status Key::enumSubKey(uint32_t index, std::string& name) const {
    detail::clearLastError();
    if (!open_)
        return Status::InvalidHandle;
    Document document;
    const Document* node = nullptr;
    if (Status status = readNode(hiveFile_, hive_, names_, document, node); status != Status::Success)
        return status;
    auto keys = node->find("keys");
    if (keys == node->end() || index >= keys->size())
        return Status::NoMoreItems;
    auto it = keys->begin();
    std::advance(it, index);
    name = it.key();
    return Status::Success;
}

Status Key::deleteSubKey(std::string_view subPath) {
    detail::clearLastError();
    if (!open_)
        return Status::InvalidHandle;
    if (!canWrite_)
        return Status::AccessDenied;
    std::vector<std::string> sub;
    if (Status status = splitPath(subPath, sub); status != Status::Success)
        return status;
    if (sub.empty() || names_.size() + sub.size() > maxKeyDepth) {
        detail::setLastError("invalid registry sub-key path \"" + std::string(subPath) + "\"");
        return Status::InvalidParameter;
    }
    const std::string leaf = sub.back();
    sub.pop_back();
    return HiveFile(hive_, hiveFile_).update([&](Document& document, bool& changed) {
        Document* node = findKey(detail::rootNode(document), names_);
        if (!node)
            return Status::KeyDeleted;
        Document* parent = findKey(*node, sub);
        Document* target = parent ? findChild(*parent, leaf) : nullptr;
        if (!target)
            return Status::NotFound;
        if (auto keys = target->find("keys"); keys != target->end() && !keys->empty()) {
            detail::setLastError("registry key \"" + leaf + "\" has sub-keys");
            return Status::AccessDenied;
        }
        auto& keys = (*parent)["keys"];
        keys.erase(findMember(keys, leaf));
        changed = true;
        return Status::Success;
    });
}

Status Key::flush() const {
    detail::clearLastError();
    return open_ ? Status::Success : Status::InvalidHandle;
}

} // namespace vt::sys::registry
