#pragma once
// The bottom of a media pipeline: the shared blocking layer and the audio stream the pipeline
// reads or writes. The owner sets the stream before opening; every stage above reaches the
// blocking layer through it. Threads as for the blocking layer.

#include "media/pipeline/FadingBlocker.h"
#include "media/stream/AudioFormat.h"

namespace OVN::MEDIA {
class AudioStream;
}

namespace ovn::vellatone::media {

class AudioStreamAdapter : public FadingBlocker {
public:
    AudioStreamAdapter() = default;
    // Releases an owned stream.
    ~AudioStreamAdapter() override;

    // Control thread, pipeline closed: the stream to use; with `owns` the adapter detaches and
    // deletes it when the pipeline closes or the adapter goes.
    void setStream(OVN::MEDIA::AudioStream* stream, bool owns);
    OVN::MEDIA::AudioStream* stream() const { return m_stream; }

    virtual bool isOpen() const { return m_open; }
    // The stream's format (the defaults without a stream).
    virtual const OVN::MEDIA::AudioFormat& format() const;
    FadingBlocker& blocker() { return *this; }

protected:
    // Clears the open flag and releases an owned stream.
    void closeStream();

    OVN::MEDIA::AudioStream* m_stream = nullptr;
    bool m_ownsStream = false;
    bool m_open = false;

private:
    static const OVN::MEDIA::AudioFormat kNoFormat;
};

} // namespace ovn::vellatone::media
