#pragma once
// An audio decoder (WAVE and the other formats libsndfile knows) over a storage, through
// libsndfile's virtual I/O: it reads only from the storage, never from the file system. The
// storage must outlive the decoder. Used by one thread at a time.

#include "components/cabinets/AudioDecoder.h"

#include <memory>

namespace OVN::GP {
class IStorage;
}

namespace OVN::VLTR::COMP {

class SndfileDecoder : public AudioDecoder {
public:
    SndfileDecoder();
    ~SndfileDecoder() override;
    SndfileDecoder(const SndfileDecoder&) = delete;
    SndfileDecoder& operator=(const SndfileDecoder&) = delete;

    // Decodes the `length` bytes that start at the storage's current position. False (the
    // decoder stays closed) when the data are not an audio file the library accepts, or hold
    // no channel or no frame.
    bool open(GP::IStorage& storage, int64_t length);

    int32_t sampleRate() const override;
    int32_t channelCount() const override;
    int64_t frameCount() const override;
    int64_t readFrames(float* out, int64_t frames) override;
    void close() override;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace OVN::VLTR::COMP
