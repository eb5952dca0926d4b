#include "media/wave/WaveEncoderStream.h"

#include "engine/ab/ConstAudioBlock.h"
#include "media/stream/StreamFactory.h"
#include "media/wave/StreamedChunk.h"
#include "media/wave/WaveFormatChunk.h"
#include "media/wave/WaveSampleConverter.h"
#include "platform/IStorage.h"
#include "platform/Stream.h"

#include <algorithm>

namespace OVN::MEDIA {

namespace {

// Header bytes in front of the data: RIFF header, format chunk, data chunk header.
constexpr uint64_t kHeaderBytes = 12 + 8 + 16 + 8;
// Samples are converted in pieces of about this size.
constexpr uint64_t kWritePieceBytes = 64 * 1024;

AudioEncoderStream* createWaveEncoder()
{
    return new WaveEncoderStream();
}

} // namespace

void registerWaveEncoder()
{
    registerEncoderFactory("Wave Audio File", "wav", true, &createWaveEncoder, kDefaultStreamPriority);
}

WaveEncoderStream::WaveEncoderStream() = default;

WaveEncoderStream::~WaveEncoderStream()
{
    WaveEncoderStream::detach();
}

bool WaveEncoderStream::attach(GP::IStorage* storage, bool seekable, bool ownsStorage)
{
    if (storage == nullptr || m_attached)
        return false;
    AudioStream::attach(storage, seekable, ownsStorage);
    m_stream = std::make_unique<GP::Stream>(storage);
    m_stream->setByteOrder(GP::kByteOrderNative);
    m_fileStart = std::max<int64_t>(0, storage->tell());
    m_position = 0;
    m_headerBuilt = false;
    return true;
}

void WaveEncoderStream::detach()
{
    if (m_stream && m_headerBuilt && m_dataChunk != nullptr) {
        GP::IStorage* storage = m_stream->storage();
        storage->seek(m_fileStart, GP::kSeekStart);
        m_chunks.write(*m_stream);
        if (m_dataChunk->getSize() % 2 != 0) {
            storage->seek(m_dataChunk->start() + m_dataChunk->getSize(), GP::kSeekStart);
            m_stream->writeUInt8(0);
        }
    }
    resetTools();
    m_stream.reset();
    m_position = 0;
    m_headerBuilt = false;
    if (m_attached)
        AudioStream::detach();
}

bool WaveEncoderStream::start()
{
    if (!m_stream)
        return false;
    const DETAIL::WaveSampleConverter* converter = DETAIL::findWaveEncodeConverter(m_format.bitsPerSample, m_format.sampleKind);
    // The frame size must fit the format chunk's 16-bit block alignment.
    if (converter == nullptr || m_format.channels == 0
        || uint64_t(m_format.channels) * converter->bytesPerSample > 0xFFFF)
        return false;
    GP::IStorage* storage = m_stream->storage();
    storage->seek(m_fileStart, GP::kSeekStart);

    std::unique_ptr<ChunkBase> data;
    if (!m_headerBuilt) {
        m_chunks.clear();
        m_chunks.riffId = kChunkIdRiff;
        m_chunks.formType = kChunkIdWave;
        data = std::make_unique<StreamedChunk>();
        auto format = std::make_unique<WaveFormatChunk>();
        format->formatTag = static_cast<uint16_t>(m_format.sampleKind);
        format->channels = static_cast<uint16_t>(m_format.channels);
        format->sampleRate = m_format.sampleRate;
        format->avgBytesPerSec = m_format.channels * m_format.bitsPerSample * m_format.sampleRate / 8;
        format->blockAlign = static_cast<uint16_t>(m_format.channels * m_format.bitsPerSample / 8);
        format->bitsPerSample = static_cast<uint16_t>(m_format.bitsPerSample);
        m_formatChunk = format.get();
        m_chunks.insert(0, std::move(format));
        m_headerBuilt = true;
    } else {
        // A second start rewrites the header for the same chunks; the data start over, so
        // the data chunk leaves the list while the part in front of it is written.
        data = m_chunks.release(m_dataChunk);
        data->setSize(0);
    }
    m_dataChunk = static_cast<StreamedChunk*>(data.get());
    m_chunks.write(*m_stream);
    storage->seek(8, GP::kSeekCurrent);
    m_dataChunk->setSource(m_stream.get(), storage->tell());
    m_chunks.insert(1, std::move(data));
    m_converter = converter;
    m_position = 0;
    return storage->good();
}

uint32_t WaveEncoderStream::write(const AB::ConstAudioBlock& block)
{
    if (m_converter == nullptr || m_dataChunk == nullptr)
        return 0;
    const uint64_t frameBytes = bytesPerFrame();
    const uint32_t fileChannels = m_formatChunk->channels;
    uint32_t frames = block.frameCount();
    // The RIFF size (header, data and pad byte) must stay a 32-bit number.
    const uint64_t maxDataBytes = WaveStreamTools::kMaxRiffBytes - (kHeaderBytes - 8) - 1;
    const uint64_t startByte = m_position * frameBytes;
    if (startByte >= maxDataBytes)
        return 0;
    frames = static_cast<uint32_t>(std::min<uint64_t>(frames, (maxDataBytes - startByte) / frameBytes));

    const uint64_t piece = std::max<uint64_t>(1, kWritePieceBytes / frameBytes);
    if (m_buffer.size() < std::min<uint64_t>(frames, piece) * frameBytes)
        m_buffer.resize(std::min<uint64_t>(frames, piece) * frameBytes);
    for (uint32_t done = 0; done < frames;) {
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(piece, frames - done));
        m_converter->encode(block.channels(), block.channelCount(), done, count, m_buffer.data(), fileChannels);
        m_dataChunk->writeData(m_buffer.data(), static_cast<uint32_t>((m_position + done) * frameBytes),
                               static_cast<uint32_t>(count * frameBytes));
        done += count;
    }
    m_position += frames;
    m_format.frameCount = static_cast<uint32_t>(std::max<uint64_t>(m_format.frameCount, m_position));
    return frames;
}

bool WaveEncoderStream::seek(uint64_t frame)
{
    m_position = frame;
    return true;
}

} // namespace OVN::MEDIA
