#include "platform/ResourceRegistry.h"

#include <cstring>
#include <functional>
#include <memory_resource>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace OVN::GP {

namespace {

constexpr size_t kInternBuckets = 4096;
constexpr size_t kStaticArenaBytes = 73728;

// An interned name: its bytes live in the arena and its hash is computed once.
struct InternedName {
    std::string_view text;
    size_t hash;
};

struct InternedHash {
    using is_transparent = void;
    size_t operator()(const InternedName& name) const { return name.hash; }
};

struct InternedEqual {
    using is_transparent = void;
    bool operator()(const InternedName& a, const InternedName& b) const { return a.text == b.text; }
};

struct NameHash {
    size_t operator()(const InternedName* name) const { return name->hash; }
};

class Registry {
public:
    Registry() : m_arena(m_staticBlock, sizeof m_staticBlock), m_names(kInternBuckets) {}

    // Returns the one entry for these bytes, adding it on first sight.
    const InternedName* intern(std::string_view text)
    {
        const InternedName probe{text, std::hash<std::string_view>{}(text)};
        auto found = m_names.find(probe);
        if (found != m_names.end())
            return &*found;
        char* bytes = static_cast<char*>(m_arena.allocate(text.size() + 1, 1));
        std::memcpy(bytes, text.data(), text.size());
        bytes[text.size()] = '\0';
        return &*m_names.insert({std::string_view(bytes, text.size()), probe.hash}).first;
    }

    std::mutex mutex;
    std::unordered_map<const InternedName*, ResourceBlock, NameHash> blocks;

private:
    alignas(std::max_align_t) unsigned char m_staticBlock[kStaticArenaBytes];
    std::pmr::monotonic_buffer_resource m_arena;
    std::unordered_set<InternedName, InternedHash, InternedEqual> m_names;
};

// Never destroyed: names and blocks stay valid until the process ends.
Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

std::string_view nameView(const char* name, size_t length)
{
    return name == nullptr ? std::string_view() : std::string_view(name, length);
}

} // namespace

ResourceBlock ResourceRegistry::find(const char* name, size_t length)
{
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    const InternedName* key = reg.intern(nameView(name, length));
    auto found = reg.blocks.find(key);
    if (found == reg.blocks.end())
        throw std::runtime_error("resource not found");
    return found->second;
}

void ResourceRegistry::add(const char* name, size_t length, const void* data, uint64_t size)
{
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    reg.blocks[reg.intern(nameView(name, length))] = ResourceBlock{data, size};
}

} // namespace OVN::GP
