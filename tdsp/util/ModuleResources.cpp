#include "tdsp/util/ModuleResources.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <string_view>
#include <unistd.h>
#include <unordered_map>

namespace HvxBase {

namespace {

constexpr std::string_view kNoteOwner{"HVXRESEMBED"};

std::uint32_t readLittleEndian32(const std::byte* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8)
           | (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

struct NoteSearch {
    std::uintptr_t moduleBase = 0;
    std::string_view resourceName;
    std::optional<std::span<const std::byte>> blob;
};

std::size_t alignUp(std::size_t value, std::size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// Walks the notes of one note segment for the owner and the resource name; every length is
// checked against the bytes left in the segment.
std::optional<std::span<const std::byte>> findInNotes(const std::byte* notes, std::size_t size,
                                                      std::size_t alignment, std::string_view resourceName)
{
    std::size_t at = 0;
    while (size - at >= sizeof(ElfW(Nhdr))) {
        ElfW(Nhdr) header;
        std::memcpy(&header, notes + at, sizeof header);
        at += sizeof header;
        const std::size_t nameBytes = alignUp(header.n_namesz, alignment);
        if (nameBytes > size - at)
            return std::nullopt;
        const std::byte* owner = notes + at;
        at += nameBytes;
        if (header.n_descsz > size - at)
            return std::nullopt;
        const std::byte* descriptor = notes + at;
        const std::size_t descriptorSize = header.n_descsz;
        at += std::min(alignUp(header.n_descsz, alignment), size - at);
        const std::string_view ownerText(reinterpret_cast<const char*>(owner),
                                         header.n_namesz > 0 ? header.n_namesz - 1 : 0);
        if (ownerText != kNoteOwner)
            continue;
        const std::string_view descriptorText(reinterpret_cast<const char*>(descriptor), descriptorSize);
        const std::size_t terminator = descriptorText.find('\0');
        if (terminator == std::string_view::npos || descriptorText.substr(0, terminator) != resourceName)
            continue;
        return std::span<const std::byte>(descriptor + terminator + 1, descriptorSize - terminator - 1);
    }
    return std::nullopt;
}

int searchModule(dl_phdr_info* info, std::size_t, void* data)
{
    auto* search = static_cast<NoteSearch*>(data);
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    bool holdsBase = false;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        const std::uintptr_t start = (info->dlpi_addr + segment.p_vaddr) / pageSize * pageSize;
        const std::uintptr_t end = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
        holdsBase = holdsBase || (search->moduleBase >= start && search->moduleBase < end);
    }
    if (!holdsBase)
        return 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum && !search->blob; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE)
            continue;
        const auto* notes = reinterpret_cast<const std::byte*>(info->dlpi_addr + segment.p_vaddr);
        search->blob = findInNotes(notes, segment.p_memsz, segment.p_align == 8 ? 8 : 4, search->resourceName);
    }
    return 1; // the module is found: stop the walk
}

} // namespace

std::optional<ResourceSource> LoadResourceEmbedSource(std::span<const std::byte> blob)
{
    const std::size_t size = blob.size();
    if (size == 0)
        return std::nullopt;
    auto index = std::make_shared<std::unordered_map<std::string_view, std::span<const std::byte>>>();
    std::size_t at = 0;
    while (true) {
        if (at >= size)
            return std::nullopt; // the index runs to the end without its empty last name
        if (blob[at] == std::byte{0})
            break;
        const std::size_t left = size - at;
        if (left < 9)
            return std::nullopt;
        const auto* first = reinterpret_cast<const char*>(blob.data() + at);
        const auto* terminator = static_cast<const char*>(std::memchr(first, 0, left - 8));
        if (terminator == nullptr)
            return std::nullopt;
        const std::size_t nameLength = static_cast<std::size_t>(terminator - first);
        const std::byte* fields = blob.data() + at + nameLength + 1;
        const std::uint64_t offset = readLittleEndian32(fields);
        const std::uint64_t length = readLittleEndian32(fields + 4);
        if (offset + length > size)
            return std::nullopt;
        index->try_emplace(std::string_view(first, nameLength),
                           blob.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
        at += nameLength + 9;
    }
    return ResourceSource([index](std::string_view name) -> std::optional<std::span<const std::byte>> {
        const auto found = index->find(name);
        if (found == index->end())
            return std::nullopt;
        return found->second;
    });
}

std::optional<ResourceSource> findModuleResourceEmbedSource(const void* moduleBase, const String& name)
{
    if (moduleBase == nullptr)
        return std::nullopt;
    NoteSearch search;
    search.moduleBase = reinterpret_cast<std::uintptr_t>(moduleBase);
    search.resourceName = name;
    dl_iterate_phdr(searchModule, &search);
    if (!search.blob)
        return std::nullopt;
    return LoadResourceEmbedSource(*search.blob);
}

const void* getModuleBase(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

} // namespace HvxBase
