#include "sound/info/SoundFileIO.h"

#include "platform/TextConversion.h"
#include "platform/compression/CompressedFileStream.h"
#include "platform/compression/CompressedMemoryStream.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace OVN::SND {

namespace {

bool usable(const GP::IStorage& storage)
{
    return storage.state() != GP::kStateClosed && storage.state() != GP::kStateError;
}

bool validVersion(uint32_t version)
{
    return version >= 1 && version <= kCurrentDocumentVersion;
}

// The status of a document whose header was checked; kStatusOk when it is ours.
int checkStatus(GP::CompressedStream& stream)
{
    GP::CompressedStorage& storage = stream.compressedStorage();
    uint32_t version = 0;
    const int check = storage.checkDocument(version);
    if (usable(storage))
        stream.setByteOrder(storage.byteOrder());
    if (check == 1)
        return kStatusOk;
    return check == -4 ? kStatusTooNew : kStatusNotSoundDocument;
}

uint32_t documentVersion(GP::CompressedStream& stream)
{
    uint32_t version = 0;
    stream.compressedStorage().checkDocument(version);
    return version;
}

// A name beside the target that no other write of this process uses.
std::filesystem::path temporaryPathFor(const std::filesystem::path& target)
{
    static std::atomic<uint32_t> s_count{0};
    std::string name = "." + target.filename().string() + "." + std::to_string(::getpid()) + "-"
                       + std::to_string(++s_count) + ".tmp";
    return target.parent_path() / name;
}

} // namespace

int readSoundFile(ISoundFileReader& reader, const std::u16string& path)
{
    GP::CompressedFileStream stream;
    if (!stream.open(path, GP::kModeRead, kSoundShellName, kCurrentDocumentVersion))
        return kStatusCannotOpen;
    int status = checkStatus(stream);
    if (status == kStatusOk) {
        SoundFileContext context(documentVersion(stream), &stream.compressedStorage(), &stream,
                                 &stream.file());
        status = context.readSound(reader);
    }
    stream.close();
    return status;
}

int readSoundStream(ISoundFileReader& reader, GP::Stream& source)
{
    GP::CompressedMemoryStream stream;
    if (!stream.open(source, kSoundShellName, kCurrentDocumentVersion))
        return kStatusCannotOpen;
    int status = checkStatus(stream);
    if (status == kStatusOk) {
        SoundFileContext context(documentVersion(stream), &stream.compressedStorage(), &stream,
                                 source.storage());
        status = context.readSound(reader);
    }
    stream.close();
    return status;
}

int writeSoundFile(ISoundFileWriter& writer, const std::u16string& path, uint32_t version)
{
    if (!validVersion(version))
        return kStatusWriteFailed;
    const std::filesystem::path target(GP::wideToUtf8(path));
    const std::filesystem::path temporary = temporaryPathFor(target);
    std::error_code error;

    GP::CompressedFileStream stream;
    if (!stream.open(GP::utf8ToWide(temporary.string()), GP::kModeWrite, kSoundShellName, version)) {
        stream.close();
        std::filesystem::remove(temporary, error);
        return kStatusCannotOpen;
    }
    stream.compressedStorage().setCompression(GP::kCompressionZlib);
    SoundFileContext context(version, &stream.compressedStorage(), &stream, &stream.file());
    int status = context.writeSound(writer);
    // The file must hold every byte written before it may replace the target (a full disk
    // shows here, when the buffered rest goes out).
    const int64_t written = stream.file().tell();
    stream.close();
    if (status == kStatusOk) {
        const auto size = std::filesystem::file_size(temporary, error);
        if (error || written < 0 || size != static_cast<uintmax_t>(written))
            status = kStatusWriteFailed;
    }
    if (status == kStatusOk) {
        std::filesystem::rename(temporary, target, error);
        if (error)
            status = kStatusCannotOpen;
    }
    if (status != kStatusOk)
        std::filesystem::remove(temporary, error);
    return status;
}

int writeSoundStream(ISoundFileWriter& writer, GP::Stream& destination, uint32_t version)
{
    if (!validVersion(version))
        return kStatusWriteFailed;
    GP::CompressedMemoryStream stream;
    if (!stream.open(destination, kSoundShellName, version))
        return kStatusCannotOpen;
    stream.compressedStorage().setCompression(GP::kCompressionZlib);
    SoundFileContext context(version, &stream.compressedStorage(), &stream, destination.storage());
    const int status = context.writeSound(writer);
    stream.close();
    return status;
}

} // namespace OVN::SND
