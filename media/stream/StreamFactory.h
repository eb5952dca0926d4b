#pragma once
// The process-wide registry of audio codecs: maps a file extension or a format name (a MIME
// text or an internal name) to the factory of the decoder or encoder that handles it, and opens
// files and storages through it. The registry has no lock: it is filled on the host thread at
// start-up; a loader that registers a key for the time of one open does so while nothing else
// changes it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace OVN::GP {
class IStorage;
}

namespace OVN::MEDIA {

class AudioDecoderStream;
class AudioEncoderStream;

using DecoderFactory = AudioDecoderStream* (*)();
using EncoderFactory = AudioEncoderStream* (*)();

// Priority every built-in codec registers with.
constexpr int32_t kDefaultStreamPriority = 128;

struct StreamFactoryEntry {
    std::string description; // kept with the entry, shown nowhere
    std::string key;         // lower case
    bool isDecoder = true;
    DecoderFactory decoder = nullptr;
    EncoderFactory encoder = nullptr;
    int32_t priority = kDefaultStreamPriority;
};

using StreamFactoryList = std::vector<StreamFactoryEntry>;

// Entries keyed by file extension (without the dot), in registration order.
StreamFactoryList& extensionFactories();
// Entries keyed by MIME text or internal format name, in registration order.
StreamFactoryList& formatNameFactories();

// The key lower-cased character by character in the process's current locale.
std::string lowerStreamKey(const std::string& key);

void registerStreamFactory(const std::string& description, const std::string& key, bool extensionList,
                           DecoderFactory factory, int32_t priority);
void registerEncoderFactory(const std::string& description, const std::string& key, bool extensionList,
                            EncoderFactory factory, int32_t priority);
// Removes from the chosen list every decoder entry of the key made by that factory (every
// decoder entry of the key when the factory is null).
void unregisterStreamFactory(const std::string& key, bool extensionList, DecoderFactory factory);

// The one search behind the operations here. An entry matches on its key, its kind and, where
// given, its factories. Without removal: the first match, replaced by a later one only with a
// strictly higher priority. With removal: every match is erased and null is answered.
const StreamFactoryEntry* findStreamFactory(StreamFactoryList& list, const std::string& key, bool isDecoder,
                                            DecoderFactory decoder, EncoderFactory encoder, bool remove);

// A decoder for the format name attached to the storage, or null (no entry, or the decoder
// refused the storage; the storage is then left as it was).
std::unique_ptr<AudioDecoderStream> openStreamByFormat(const std::string& formatName, GP::IStorage* storage,
                                                       bool seekable, bool ownsStorage);
// A decoder for the file's extension, attached to the file opened for reading (owned,
// seekable), or null; nothing stays open on failure. The caller still calls open().
std::unique_ptr<AudioDecoderStream> openFileDecoder(const std::filesystem::path& path);
// An encoder for the file's extension, attached to the file created or truncated for writing
// (owned, seekable), or null; nothing stays open on failure.
std::unique_ptr<AudioEncoderStream> openFileEncoder(const std::filesystem::path& path);

// The path's extension in UTF-8 without its dot; false when the path has none.
bool getFileExtension(const std::filesystem::path& path, std::string& extension);

} // namespace OVN::MEDIA
