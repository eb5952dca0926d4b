#pragma once
// The common part of every audio file stream: its tags, its format record and the byte storage
// it reads or writes. A stream is used by one thread at a time (its owner's reader or writer);
// only the tags have a lock of their own.

#include "media/stream/AudioFormat.h"
#include "media/stream/Metadata.h"

#include <cstdint>

namespace OVN::GP {
class IStorage;
}

namespace OVN::MEDIA {

class AudioStream : public Metadata {
public:
    AudioStream() = default;
    ~AudioStream() override;

    // Positions the next read or write at a frame index; true on success.
    virtual bool seek(uint64_t frame);
    // Copies a whole format record into the stream.
    virtual void setFormat(const AudioFormat& format);
    // Takes the storage and prepares the stream's reader or writer over it. On failure the
    // stream stays detached and the storage is left as it was (even when it was to be owned).
    virtual bool attach(GP::IStorage* storage, bool seekable, bool ownsStorage);
    // Finishes the file (encoders), releases the reader or writer, deletes the storage when it
    // is owned. Harmless on a detached stream.
    virtual void detach();

    const AudioFormat& format() const { return m_format; }
    GP::IStorage* storage() const { return m_storage; }
    bool isSeekable() const { return m_seekable; }
    bool ownsStorage() const { return m_ownsStorage; }
    bool isAttached() const { return m_attached; }

protected:
    AudioFormat m_format;
    GP::IStorage* m_storage = nullptr;
    bool m_seekable = false;
    bool m_ownsStorage = false;
    bool m_attached = false;
};

} // namespace OVN::MEDIA
