#include "platform/ModuleResources.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace OVN::GP {

namespace {

struct RegisteredTable {
    ModuleHandle module;
    const ResourceEntry* entries;
    size_t count;
};

struct TableList {
    std::mutex mutex;
    std::vector<RegisteredTable> tables;
};

// Never destroyed: tables of modules unloaded during exit still unregister safely.
TableList& tableList()
{
    static TableList* list = new TableList;
    return *list;
}

} // namespace

ModuleHandle ModuleResources::moduleContaining(const void* address)
{
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

void ModuleResources::registerTable(const ResourceEntry* entries, size_t count)
{
    if (entries == nullptr || count == 0)
        return;
    TableList& list = tableList();
    const ModuleHandle module = moduleContaining(entries);
    std::lock_guard lock(list.mutex);
    list.tables.push_back({module, entries, count});
}

void ModuleResources::unregisterTable(const ResourceEntry* entries)
{
    TableList& list = tableList();
    std::lock_guard lock(list.mutex);
    std::erase_if(list.tables, [entries](const RegisteredTable& table) { return table.entries == entries; });
}

bool ModuleResources::find(ModuleHandle module, const char* name, const char* type, const unsigned char*& data,
                           uint64_t& size)
{
    if (module == nullptr || name == nullptr || type == nullptr)
        return false;
    TableList& list = tableList();
    std::lock_guard lock(list.mutex);
    for (const RegisteredTable& table : list.tables) {
        if (table.module != module)
            continue;
        for (size_t i = 0; i < table.count; ++i) {
            const ResourceEntry& entry = table.entries[i];
            if (std::strcmp(entry.type, type) == 0 && std::strcmp(entry.name, name) == 0) {
                data = entry.data;
                size = entry.size;
                return true;
            }
        }
    }
    return false;
}

} // namespace OVN::GP
