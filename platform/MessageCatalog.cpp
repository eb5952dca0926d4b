#include "platform/MessageCatalog.h"

#include "platform/Language.h"
#include "platform/MessageBox.h"
#include "platform/ModuleResources.h"
#include "platform/ResourceStream.h"

#include <boost/format.hpp>

#include <atomic>

namespace OVN::GP {

namespace {

constexpr uint32_t kMoMagic = 0x950412DE;
constexpr uint32_t kMoMagicSwapped = 0xDE120495;
constexpr uint64_t kMoTableEntryBytes = 8;

// Any address of this file identifies the module that carries the catalogs.
const char kModuleAnchor = 0;

std::map<const char*, boost::format>& formatCache()
{
    static std::map<const char*, boost::format> cache;
    return cache;
}

std::atomic<bool> g_formatErrorReported{false};

// Reads the string described by the table entry at tableEntry: a u32 length and a u32 offset
// from the start of the image (a length of 0 gives an empty string without reading the
// offset). Fails when the entry or the string lies outside the image or the string would
// take the total read past its budget.
bool readMoString(Stream& stream, uint64_t imageSize, uint64_t tableEntry, uint64_t& budget, std::string& out,
                  bool& isEmpty)
{
    IStorage& storage = *stream.storage();
    if (tableEntry > imageSize || imageSize - tableEntry < kMoTableEntryBytes)
        return false;
    storage.seek(static_cast<int64_t>(tableEntry), kSeekStart);
    const uint32_t length = stream.readUInt32();
    if (!storage.good())
        return false;
    isEmpty = length == 0;
    if (isEmpty) {
        out.clear();
        return true;
    }
    const uint32_t offset = stream.readUInt32();
    if (!storage.good() || offset > imageSize || imageSize - offset < length || length > budget)
        return false;
    budget -= length;
    out.assign(length, '\0');
    storage.seek(offset, kSeekStart);
    if (storage.read(out.data(), length) != length)
        return false;
    // A string ends at its first zero byte: a plural entry gives its first form.
    out.resize(std::char_traits<char>::length(out.c_str()));
    return true;
}

} // namespace

MessageCatalog::MessageCatalog(const char* domain)
{
    const char* code = languageCode();
    if (code[0] == '\0' || domain == nullptr)
        return;
    const std::string name = std::string(domain) + "_" + code;
    ResourceStream stream;
    if (stream.resource().open(ModuleResources::moduleContaining(&kModuleAnchor), name.c_str(), "LOCA"))
        parse(stream);
}

void MessageCatalog::parse(Stream& stream)
{
    IStorage* storage = stream.storage();
    if (storage == nullptr || !storage->good())
        return;
    storage->seek(0, kSeekEnd);
    const int64_t end = storage->tell();
    storage->seek(0, kSeekStart);
    if (end < 0 || !storage->good())
        return;
    const uint64_t imageSize = static_cast<uint64_t>(end);

    stream.setByteOrder(kByteOrderNative);
    const uint32_t magic = stream.readUInt32();
    if (!storage->good())
        return;
    if (magic == kMoMagicSwapped)
        stream.setByteOrder(kByteOrderSwapped);
    else if (magic != kMoMagic)
        return;
    const uint32_t revision = stream.readUInt32();
    const uint32_t count = stream.readUInt32();
    const uint64_t originals = stream.readUInt32();
    const uint64_t translations = stream.readUInt32();
    if (!storage->good() || revision != 0 || count == 0)
        return;

    // The strings of a well-formed image lie side by side within it. Allowing each byte to
    // serve as an original and as a translation, but no more, keeps the memory taken by
    // overlapping strings in a damaged image within twice its size.
    uint64_t budget = 2 * imageSize;
    std::string original;
    std::string translation;
    for (uint64_t i = 0; i < count; ++i) {
        bool isEmpty = false;
        // An empty original is the header entry, which holds no translation.
        if (!readMoString(stream, imageSize, originals + kMoTableEntryBytes * i, budget, original, isEmpty))
            return;
        if (isEmpty)
            continue;
        if (!readMoString(stream, imageSize, translations + kMoTableEntryBytes * i, budget, translation, isEmpty))
            return;
        m_entries.insert_or_assign(original, translation);
    }
}

std::string_view MessageCatalog::lookup(std::string_view text) const
{
    auto found = m_entries.find(text);
    return found == m_entries.end() ? text : std::string_view(found->second);
}

const std::string& MessageCatalog::translate(const char* text)
{
    auto cached = m_cache.find(text);
    if (cached != m_cache.end())
        return cached->second;
    return m_cache.emplace(text, std::string(lookup(text))).first->second;
}

const boost::format& MessageCatalog::format(const char* text)
{
    std::map<const char*, boost::format>& cache = formatCache();
    auto cached = cache.find(text);
    if (cached != cache.end())
        return cached->second;
    return cache.emplace(text, boost::format(translate(text))).first->second;
}

MessageCatalog& applicationCatalog()
{
    static MessageCatalog catalog("application");
    return catalog;
}

MessageCatalog& libCatalog()
{
    static MessageCatalog catalog("lib");
    return catalog;
}

void reportFormatError(std::string& result, const std::exception& error, const char* text)
{
    if (!g_formatErrorReported.exchange(true)) {
        std::string message = "Internationalization exception:\n";
        message += error.what();
        message += "\n( '";
        message += text == nullptr ? "???" : text;
        message += "' )";
        showMessageBox(message.c_str(), message.size(), kButtonsOk, kButtonNone, kIconNone, nullptr);
    }
    result = text == nullptr ? std::string() : libCatalog().translate(text);
}

} // namespace OVN::GP
