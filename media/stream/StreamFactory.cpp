#include "media/stream/StreamFactory.h"

#include "media/stream/AudioDecoderStream.h"
#include "media/stream/AudioEncoderStream.h"
#include "platform/FileStorage.h"

#include <cctype>

namespace OVN::MEDIA {

namespace {

StreamFactoryList& chosenList(bool extensionList)
{
    return extensionList ? extensionFactories() : formatNameFactories();
}

bool matches(const StreamFactoryEntry& entry, const std::string& key, bool isDecoder, DecoderFactory decoder,
             EncoderFactory encoder)
{
    return entry.key == key && entry.isDecoder == isDecoder && (decoder == nullptr || entry.decoder == decoder)
           && (encoder == nullptr || entry.encoder == encoder);
}

// The file storage for a path, or null when it cannot be opened.
std::unique_ptr<GP::FileStorage> openFile(const std::filesystem::path& path, int32_t mode)
{
    auto storage = std::make_unique<GP::FileStorage>();
    if (!storage->open(path.u16string(), mode))
        return nullptr;
    return storage;
}

} // namespace

StreamFactoryList& extensionFactories()
{
    static StreamFactoryList list;
    return list;
}

StreamFactoryList& formatNameFactories()
{
    static StreamFactoryList list;
    return list;
}

std::string lowerStreamKey(const std::string& key)
{
    std::string lower = key;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

void registerStreamFactory(const std::string& description, const std::string& key, bool extensionList,
                           DecoderFactory factory, int32_t priority)
{
    chosenList(extensionList).push_back(StreamFactoryEntry{description, lowerStreamKey(key), true, factory, nullptr, priority});
}

void registerEncoderFactory(const std::string& description, const std::string& key, bool extensionList,
                            EncoderFactory factory, int32_t priority)
{
    chosenList(extensionList).push_back(StreamFactoryEntry{description, lowerStreamKey(key), false, nullptr, factory, priority});
}

void unregisterStreamFactory(const std::string& key, bool extensionList, DecoderFactory factory)
{
    findStreamFactory(chosenList(extensionList), key, true, factory, nullptr, true);
}

const StreamFactoryEntry* findStreamFactory(StreamFactoryList& list, const std::string& key, bool isDecoder,
                                            DecoderFactory decoder, EncoderFactory encoder, bool remove)
{
    const std::string lower = lowerStreamKey(key);
    if (remove) {
        std::erase_if(list, [&](const StreamFactoryEntry& entry) { return matches(entry, lower, isDecoder, decoder, encoder); });
        return nullptr;
    }
    const StreamFactoryEntry* kept = nullptr;
    for (const StreamFactoryEntry& entry : list) {
        if (!matches(entry, lower, isDecoder, decoder, encoder))
            continue;
        // Ties go to the entry registered first.
        if (kept == nullptr || entry.priority > kept->priority)
            kept = &entry;
    }
    return kept;
}

std::unique_ptr<AudioDecoderStream> openStreamByFormat(const std::string& formatName, GP::IStorage* storage,
                                                       bool seekable, bool ownsStorage)
{
    const StreamFactoryEntry* entry = findStreamFactory(formatNameFactories(), formatName, true, nullptr, nullptr, false);
    if (entry == nullptr || entry->decoder == nullptr)
        return nullptr;
    std::unique_ptr<AudioDecoderStream> stream(entry->decoder());
    if (!stream || !stream->attach(storage, seekable, ownsStorage))
        return nullptr; // a refused attach keeps nothing of the storage
    return stream;
}

std::unique_ptr<AudioDecoderStream> openFileDecoder(const std::filesystem::path& path)
{
    std::string extension;
    if (!getFileExtension(path, extension))
        return nullptr;
    const StreamFactoryEntry* entry = findStreamFactory(extensionFactories(), extension, true, nullptr, nullptr, false);
    if (entry == nullptr || entry->decoder == nullptr)
        return nullptr;
    std::unique_ptr<GP::FileStorage> storage = openFile(path, GP::kModeRead);
    if (!storage)
        return nullptr;
    std::unique_ptr<AudioDecoderStream> stream(entry->decoder());
    if (!stream || !stream->attach(storage.get(), true, true))
        return nullptr; // the storage closes with its owner here
    storage.release(); // the stream owns it now
    return stream;
}

std::unique_ptr<AudioEncoderStream> openFileEncoder(const std::filesystem::path& path)
{
    std::string extension;
    if (!getFileExtension(path, extension))
        return nullptr;
    const StreamFactoryEntry* entry = findStreamFactory(extensionFactories(), extension, false, nullptr, nullptr, false);
    if (entry == nullptr || entry->encoder == nullptr)
        return nullptr;
    std::unique_ptr<GP::FileStorage> storage = openFile(path, GP::kModeWrite);
    if (!storage)
        return nullptr;
    std::unique_ptr<AudioEncoderStream> stream(entry->encoder());
    if (!stream || !stream->attach(storage.get(), true, true))
        return nullptr;
    storage.release();
    return stream;
}

bool getFileExtension(const std::filesystem::path& path, std::string& extension)
{
    const std::filesystem::path ext = path.extension();
    if (ext.empty())
        return false;
    // Paths are UTF-8 on this system, so the native text is already the UTF-8 form.
    std::string text = ext.string();
    if (!text.empty() && text.front() == '.')
        text.erase(0, 1);
    if (text.empty())
        return false;
    extension = text;
    return true;
}

} // namespace OVN::MEDIA
