#include "components/cabinets/SndfileDecoder.h"

#include "platform/IStorage.h"

#include <algorithm>
#include <cmath>
#include <sndfile.h>

namespace OVN::VLTR::COMP {

namespace {
// Decoded samples per stored byte that any WAVE codec may yield (4-bit ADPCM gives 2, GSM
// about 5): a header that claims more frames than its bytes can hold is refused before a
// caller sizes a block to it.
constexpr int64_t kMaxSamplesPerByte = 8;
} // namespace

struct SndfileDecoder::Impl {
    GP::IStorage* storage = nullptr;
    int64_t base = 0;
    int64_t length = 0;
    int64_t position = 0;
    SNDFILE* file = nullptr;
    SF_INFO info{};
    bool failed = false;

    static sf_count_t fileLength(void* user) { return static_cast<Impl*>(user)->length; }

    static sf_count_t seek(sf_count_t offset, int whence, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        sf_count_t target = offset;
        if (whence == SEEK_CUR)
            target = self->position + offset;
        else if (whence == SEEK_END)
            target = self->length + offset;
        if (target < 0 || target > self->length)
            return -1;
        self->position = target;
        return target;
    }

    static sf_count_t read(void* destination, sf_count_t count, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        if (count <= 0 || self->position >= self->length)
            return 0;
        const sf_count_t want = std::min<sf_count_t>(count, self->length - self->position);
        self->storage->seek(self->base + self->position, GP::kSeekStart);
        const auto got = static_cast<sf_count_t>(self->storage->read(destination, static_cast<uint64_t>(want)));
        self->position += got;
        return got;
    }

    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }

    static sf_count_t tell(void* user) { return static_cast<Impl*>(user)->position; }
};

SndfileDecoder::SndfileDecoder() : m_impl(std::make_unique<Impl>()) {}

SndfileDecoder::~SndfileDecoder()
{
    close();
}

bool SndfileDecoder::open(GP::IStorage& storage, int64_t length)
{
    close();
    const int64_t base = storage.tell();
    if (base < 0 || length <= 0)
        return false;
    const int64_t remaining = storage.remaining();
    if (remaining >= 0 && remaining < length)
        return false;
    Impl& impl = *m_impl;
    impl.storage = &storage;
    impl.base = base;
    impl.length = length;
    impl.position = 0;
    impl.failed = false;
    impl.info = SF_INFO{};
    SF_VIRTUAL_IO io{&Impl::fileLength, &Impl::seek, &Impl::read, &Impl::write, &Impl::tell};
    impl.file = sf_open_virtual(&io, SFM_READ, &impl.info, &impl);
    if (impl.file == nullptr) {
        impl.storage = nullptr;
        return false;
    }
    const SF_INFO& info = impl.info;
    const bool plausible = info.channels > 0 && info.samplerate > 0 && info.frames > 0
        && info.frames <= length * kMaxSamplesPerByte / info.channels;
    if (!plausible) {
        close();
        return false;
    }
    return true;
}

int32_t SndfileDecoder::sampleRate() const
{
    return m_impl->file != nullptr ? m_impl->info.samplerate : 0;
}

int32_t SndfileDecoder::channelCount() const
{
    return m_impl->file != nullptr ? m_impl->info.channels : 0;
}

int64_t SndfileDecoder::frameCount() const
{
    return m_impl->file != nullptr ? static_cast<int64_t>(m_impl->info.frames) : 0;
}

int64_t SndfileDecoder::readFrames(float* out, int64_t frames)
{
    Impl& impl = *m_impl;
    if (impl.file == nullptr || impl.failed || frames <= 0)
        return 0;
    const sf_count_t got = sf_readf_float(impl.file, out, frames);
    if (got <= 0)
        return 0;
    const int64_t samples = static_cast<int64_t>(got) * impl.info.channels;
    for (int64_t i = 0; i < samples; ++i) {
        if (!std::isfinite(out[i])) {
            impl.failed = true;
            return 0;
        }
    }
    return got;
}

void SndfileDecoder::close()
{
    Impl& impl = *m_impl;
    if (impl.file != nullptr)
        sf_close(impl.file);
    impl.file = nullptr;
    impl.storage = nullptr;
    impl.info = SF_INFO{};
}

} // namespace OVN::VLTR::COMP
