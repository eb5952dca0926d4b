#include "media/wave/WaveDecoderStream.h"

#include "engine/ab/AudioBlock.h"
#include "media/stream/StreamFactory.h"
#include "media/wave/StreamedChunk.h"
#include "media/wave/WaveFormatChunk.h"
#include "media/wave/WaveSampleConverter.h"
#include "platform/IStorage.h"
#include "platform/Stream.h"

#include <algorithm>

namespace OVN::MEDIA {

namespace {

// Sample bytes are read and converted in pieces of about this size, so the buffer follows the
// block, not a channel count stated by the file.
constexpr uint64_t kReadPieceBytes = 64 * 1024;

AudioDecoderStream* createWaveDecoder()
{
    return new WaveDecoderStream();
}

} // namespace

void registerWaveDecoder()
{
    registerStreamFactory("Wave Audio File", "wav", true, &createWaveDecoder, kDefaultStreamPriority);
}

WaveDecoderStream::WaveDecoderStream() = default;

WaveDecoderStream::~WaveDecoderStream()
{
    WaveDecoderStream::detach();
}

bool WaveDecoderStream::attach(GP::IStorage* storage, bool seekable, bool ownsStorage)
{
    if (storage == nullptr || m_attached)
        return false;
    AudioStream::attach(storage, seekable, ownsStorage);
    m_stream = std::make_unique<GP::Stream>(storage);
    m_stream->setByteOrder(GP::kByteOrderNative);
    m_position = 0;
    return true;
}

void WaveDecoderStream::detach()
{
    resetTools();
    m_stream.reset();
    m_position = 0;
    if (m_attached)
        AudioStream::detach();
}

bool WaveDecoderStream::open()
{
    if (!m_stream)
        return false;
    resetTools();
    GP::IStorage* storage = m_stream->storage();
    uint32_t riff = 0;
    uint32_t wave = 0;
    storage->seek(0, GP::kSeekStart);
    if (!ChunkBase::readId(*m_stream, riff) || riff != kChunkIdRiff)
        return false;
    m_stream->readUInt32();
    if (!ChunkBase::readId(*m_stream, wave) || wave != kChunkIdWave)
        return false;
    storage->seek(0, GP::kSeekStart);
    // A damaged tail does not stop the file from opening: what was read decides.
    m_chunks.read(*m_stream, false);

    auto* data = static_cast<StreamedChunk*>(m_chunks.find(kChunkIdData));
    auto* fmt = static_cast<WaveFormatChunk*>(m_chunks.find(kChunkIdFormat));
    if (data == nullptr || fmt == nullptr)
        return false;
    // A format chunk shorter than its fields would take the next chunk's bytes for them.
    if (fmt->getSize() < WaveFormatChunk::kFieldBytes)
        return false;
    if (fmt->formatTag != kSampleKindPcm && fmt->formatTag != kSampleKindFloat)
        return false;
    if (fmt->sampleRate == 0 || uint32_t(fmt->channels) * fmt->bitsPerSample / 8 == 0
        || uint32_t(fmt->channels) * fmt->blockAlign == 0)
        return false;
    const DETAIL::WaveSampleConverter* converter = DETAIL::findWaveDecodeConverter(fmt->bitsPerSample, fmt->formatTag);
    if (converter == nullptr)
        return false;
    m_dataChunk = data;
    m_formatChunk = fmt;
    m_converter = converter;

    const uint64_t frameBytes = bytesPerFrame();
    AudioFormat format;
    format.valid = true;
    format.sampleKind = fmt->formatTag;
    format.sampleRate = fmt->sampleRate;
    format.frameCount = static_cast<uint32_t>(data->availableSize() / frameBytes);
    format.channels = fmt->channels;
    format.bitsPerSample = fmt->bitsPerSample;
    format.bitRate = fmt->avgBytesPerSec * 8u;
    format.variableBitRate = false;
    format.framesPerPacket = uint32_t(fmt->channels) * fmt->blockAlign;
    format.packetCount = format.frameCount / format.framesPerPacket;
    format.seekable = true;
    setFormat(format);
    m_position = 0;
    return true;
}

uint32_t WaveDecoderStream::read(AB::AudioBlock& block)
{
    const uint32_t frames = block.frameCount();
    const uint32_t blockChannels = block.channelCount();
    if (m_converter == nullptr || m_dataChunk == nullptr) {
        return 0;
    }
    const uint64_t frameBytes = bytesPerFrame();
    const uint32_t fileChannels = m_formatChunk->channels;
    const uint64_t piece = std::max<uint64_t>(1, kReadPieceBytes / frameBytes);
    uint32_t framesRead = 0;
    bool ended = false;
    for (uint32_t done = 0; done < frames;) {
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(piece, frames - done));
        uint32_t got = 0;
        if (!ended) {
            const uint64_t offset = (m_position + done) * frameBytes;
            const uint64_t bytes = want * frameBytes;
            if (m_buffer.size() < bytes)
                m_buffer.resize(bytes);
            uint32_t delivered = 0;
            if (offset < m_dataChunk->getSize())
                delivered = m_dataChunk->readData(m_buffer.data(), static_cast<uint32_t>(offset), static_cast<uint32_t>(bytes));
            got = static_cast<uint32_t>(delivered / frameBytes);
            if (got < want)
                ended = true;
            m_converter->decode(m_buffer.data(), fileChannels, got, block.channels(), blockChannels, done);
        }
        // Frames past the data are silent, whatever the coding of a zero byte would give.
        for (uint32_t c = 0; c < std::min(blockChannels, uint32_t(fileChannels)); ++c) {
            if (float* out = block.channel(c))
                std::fill(out + done + got, out + done + want, 0.0f);
        }
        framesRead += got;
        done += want;
    }
    for (uint32_t c = 0; c < std::min(blockChannels, uint32_t(fileChannels)); ++c)
        block.invalidatePeak(c);
    m_position += framesRead;
    return framesRead;
}

bool WaveDecoderStream::seek(uint64_t frame)
{
    m_position = frame;
    return true;
}

} // namespace OVN::MEDIA
