#include "media/metronome/MetronomAudioData.h"

#include "engine/ab/AudioBlock.h"
#include "engine/database/Database.h"
#include "engine/database/SoundDatabase.h"
#include "media/metronome/MetronomClickState.h"
#include "media/pipeline/AudioBlockProcessor.h"
#include "media/pipeline/AudioDecoderStreamAdapter.h"
#include "media/pipeline/MonoStereoConverter.h"
#include "media/pipeline/SampleRateConverter.h"
#include "media/stream/AudioDecoderStream.h"
#include "media/stream/StreamFactory.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <mutex>

namespace OVN::VLTR::COMP {

namespace {

// Volume law: gain = 2 (k^v - 1) / (k - 1) with k = 10^(46.8678 / 20).
constexpr double kVolumeRangeDb = 46.8678;
constexpr double kVolumeScale = 0.009112009;
// Positions in time-info records: whole units plus a fraction in these steps.
constexpr double kTicksPerUnit = 240000.0;
// Tap windows last this many beats at the current tempo when the detector has no time-out.
constexpr double kTapWindowBeats = 1.05;

using ClickPipeline = ovn::vellatone::media::AudioBlockProcessor<ovn::vellatone::media::SampleRateConverter<
    ovn::vellatone::media::MonoStereoConverter<ovn::vellatone::media::AudioDecoderStreamAdapter>>>;

// Samples per click, truncated; 0 for a tempo the host reports as 0 or not a number, and at
// most the largest count a position can hold.
int32_t clickInterval(double rate, double bpm, double multiple)
{
    const double interval = rate * 60.0 / bpm / multiple;
    if (!(interval > 0.0))
        return 0;
    return interval >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(interval);
}

} // namespace

MetronomAudioData::MetronomAudioData()
{
    m_signature = TimeSignatureTable()[kDefaultTimeSignature];
}

MetronomAudioData::~MetronomAudioData() = default;

void MetronomAudioData::setClickState(MetronomClickState* state)
{
    m_clickState = state;
    m_firstClick = state != nullptr ? &state->firstClick : nullptr;
    m_secondClick = state != nullptr ? &state->secondClick : nullptr;
}

bool MetronomAudioData::isGlobal() const
{
    DB::Database* db = database();
    return db != nullptr && db->soundDatabase() != nullptr && db->soundDatabase()->globalMetronome();
}

void MetronomAudioData::pushTempo(float bpm)
{
    if (DB::Database* db = database()) {
        db->timeInfoBroadcaster().setTempo(bpm);
        db->timeInfoBroadcaster().resendTempo();
    }
}

float MetronomAudioData::rackRate() const
{
    const DB::Database* db = database();
    return db != nullptr && db->sampleRate() > 0.0f ? db->sampleRate() : m_sampleRate;
}

void MetronomAudioData::recomputeInterval()
{
    m_interval = clickInterval(m_sampleRate, m_bpm, m_signature.multiple);
}

void MetronomAudioData::prepareEffect(float sampleRate, int32_t, int32_t)
{
    m_sampleRate = sampleRate;
    recomputeInterval();
}

void MetronomAudioData::restartAtDownbeat()
{
    if (m_sync && m_hostPlaying)
        return;
    m_barCounter = 0;
    m_beatIndex = m_signature.upper - 1;
    m_position = 0;
    m_tapWait = 0;
    m_holdSilent = false;
}

void MetronomAudioData::switchOn(bool)
{
    if (m_sync && m_hostPlaying)
        m_holdSilent = true;
    else
        restartAtDownbeat();
}

void MetronomAudioData::setBPM(float bpm)
{
    if (!m_sync) {
        m_bpm = bpm;
        pushTempo(bpm);
        if (!isGlobal())
            m_storedTempo = bpm;
        recomputeInterval();
    }
    if (m_readingPreset)
        m_storedTempo = bpm;
}

void MetronomAudioData::setSync(bool sync)
{
    const bool was = m_sync;
    m_sync = sync;
    if (sync) {
        m_tapWait = 0;
        recomputeInterval();
    } else {
        m_holdSilent = false;
    }
    if (was && !sync && !isGlobal()) {
        m_bpm = m_storedTempo;
        pushTempo(m_storedTempo);
        recomputeInterval();
    }
}

float MetronomAudioData::volumeGain(float knob)
{
    const double v = std::clamp(double(knob), 0.0, 1.0);
    return static_cast<float>((std::pow(10.0, kVolumeRangeDb * v / 20.0) - 1.0) * kVolumeScale);
}

void MetronomAudioData::setVolume(float knob)
{
    m_gain = volumeGain(knob);
}

void MetronomAudioData::onTap(bool tap)
{
    if (!tap || m_sync)
        return;
    m_beatIndex = 0;
    if (TimeSignature::bit(m_signature.silenceMask, 0)) {
        if (TimeSignature::bit(m_signature.clickMask, 0))
            m_firstPlay = 0;
        else
            m_secondPlay = 0;
    }
    m_position = m_interval / 2;
    if (m_clickState == nullptr)
        return;
    DSP::TempoTap& detector = m_clickState->tempoTap;
    detector.tap();
    const double average = detector.averageIntervalMs();
    if (detector.hasTempo() && average > 0.0) {
        const float t = static_cast<float>(60000.0 / average / double(m_signature.multiple));
        m_bpm = t;
        pushTempo(t);
        if (!isGlobal())
            m_storedTempo = t;
        recomputeInterval();
        if (m_readingPreset)
            m_storedTempo = t;
    }
    const double rate = double(rackRate());
    // The next tap is awaited for a little longer than the series' mean interval.
    const double timeoutMs = detector.hasTempo() ? DSP::TempoTap::kSlowdownTolerance * average : 0.0;
    m_tapWait = static_cast<int32_t>(rate * timeoutMs / 1000.0);
    if (m_tapWait == 0)
        m_tapWait = static_cast<int32_t>(std::nearbyint(std::nearbyint(60000.0 / (double(m_bpm) / kTapWindowBeats)) * rate / 1000.0));
}

void MetronomAudioData::setTimeInfo(const DSP::TimeInfoRecord* record)
{
    // A record without a usable tempo would give no click interval at all.
    if (record == nullptr || !m_sync || !(record->tempo > 0.0f))
        return;
    m_bpm = record->tempo;
    m_hostPlaying = (record->flags & DSP::TimeInfoRecord::kPlaying) != 0;
    bool signatureChanged = false;
    if (record->timeSignatureNumerator != m_signature.upper || record->timeSignatureDenominator != m_signature.under) {
        m_signature.upper = record->timeSignatureNumerator;
        m_signature.under = record->timeSignatureDenominator;
        signatureChanged = true;
    }
    const uint32_t flags = record->flags;
    const bool positionValid = ((flags & 0x2) && (flags & 0x800)) || ((flags & 0x2) && (flags & 0x1000) && (flags & 0x2000));
    if (positionValid && m_signature.upper > 0) {
        const double beat = std::nearbyint(record->songPosition - record->barStartPosition - 0.5);
        const uint32_t hostBeat = static_cast<uint32_t>(static_cast<int64_t>(beat)) % uint32_t(m_signature.upper);
        if (int32_t(hostBeat) != m_beatIndex) {
            m_beatIndex = int32_t(hostBeat);
            m_beatChangedByHost = true;
        }
    }
    if (signatureChanged) {
        uint32_t& mask = m_signature.clickMask;
        const int32_t upper = m_signature.upper;
        if (m_signature.under == 8) {
            if (upper == 5)
                mask = mask == 0x5 ? 0x5 : 0x9;
            else if (upper == 7)
                mask = mask == 0x9 ? 0x9 : 0x11;
            else if (upper == 9 || upper == 12)
                mask = 0x1;
        } else if (m_signature.under == 4) {
            if (upper == 5)
                mask = mask == 0x5 ? 0x5 : 0x9;
            else if (upper == 7)
                mask = mask == 0x9 ? 0x9 : 0x11;
            else
                mask = 0x1;
        } else {
            mask = 0x1;
        }
        m_tableIndex = findTimeSignature(m_signature);
    }
    m_interval = clickInterval(m_sampleRate, record->tempo, m_signature.multiple);
    if (m_hostPlaying)
        m_position = static_cast<int32_t>(double(m_interval) * (record->songPosition - std::trunc(record->songPosition)));
}

DSP::TimeInfoRecord MetronomAudioData::makeTimeInfo() const
{
    DSP::TimeInfoRecord record;
    record.flags = isRunning() ? DSP::TimeInfoRecord::kPlaying : 0u;
    record.tempo = m_bpm;
    const double fraction = m_interval != 0 ? double(m_position) / double(m_interval) : 0.0;
    const double x = double(m_signature.upper) * m_barCounter + m_beatIndex + fraction;
    record.songPosition = x;
    constexpr double kLow = -2147483648.0;
    constexpr double kHigh = 2147483647.0;
    if (x <= kLow || x >= kHigh) {
        record.songPositionBeats = x <= kLow ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
        record.songPositionTicks = 0;
    } else {
        double whole = std::floor(x);
        int64_t ticks = static_cast<int64_t>((x - whole) * kTicksPerUnit);
        if (ticks >= int64_t(kTicksPerUnit)) {
            ticks -= int64_t(kTicksPerUnit);
            whole += 1.0;
        }
        record.songPositionBeats = static_cast<int32_t>(whole);
        record.songPositionTicks = static_cast<uint32_t>(ticks);
    }
    record.barStartPosition = 0.0;
    record.timeSignatureNumerator = m_signature.upper;
    record.timeSignatureDenominator = m_signature.under;
    record.cycleStart = 0.0;
    record.cycleEnd = 1.0;
    return record;
}

void MetronomAudioData::publishTimeInfo()
{
    if (DB::Database* db = database()) {
        const DSP::TimeInfoRecord record = makeTimeInfo();
        db->timeInfoBroadcaster().update(&record);
    }
}

void MetronomAudioData::click(int32_t beat)
{
    if (!TimeSignature::bit(m_signature.silenceMask, beat))
        return;
    if (TimeSignature::bit(m_signature.clickMask, beat))
        m_firstPlay = 0;
    else
        m_secondPlay = 0;
}

void MetronomAudioData::mixFrames(int32_t offset, int32_t count, bool silent)
{
    const bool audible = !silent && !m_muted && m_left != nullptr && m_right != nullptr;
    AB::AudioBlock* samples[2] = {m_firstClick, m_secondClick};
    int32_t* plays[2] = {&m_firstPlay, &m_secondPlay};
    for (int k = 0; k < 2; ++k) {
        AB::AudioBlock* block = samples[k];
        int32_t& play = *plays[k];
        if (block == nullptr || play < 0 || play >= int32_t(block->frameCount()))
            continue;
        const int32_t frames = std::min(count, int32_t(block->frameCount()) - play);
        const float* left = block->channel(0);
        const float* right = block->channelCount() > 1 ? block->channel(1) : left;
        if (audible && left != nullptr && right != nullptr) {
            for (int32_t f = 0; f < frames; ++f) {
                m_left[offset + f] += m_gain * left[play + f];
                m_right[offset + f] += m_gain * right[play + f];
            }
        }
        play += frames;
    }
}

void MetronomAudioData::processClicks(int32_t frames)
{
    if (!isRunning() || frames <= 0)
        return;
    const bool hidden = m_clickState != nullptr && !m_clickState->visible.load(std::memory_order_relaxed);
    const bool silent = hidden || (m_sync && m_holdSilent);
    std::unique_lock<std::mutex> lock;
    if (m_clickState != nullptr) {
        lock = std::unique_lock(m_clickState->sampleMutex, std::try_to_lock);
        if (!lock.owns_lock())
            return; // a loader is busy: this block neither clicks nor counts
    }
    int32_t s = 0;
    int32_t n = frames;
    while (n > 0) {
        int32_t limit = n;
        if (m_tapWait > 0 && m_tapWait >= n) {
            m_tapWait -= n;
            m_restartPending = true;
            if (m_tapWait > 0) {
                m_position += n;
                mixFrames(s, n, silent);
                break;
            }
        } else if (m_tapWait > 0) {
            limit = m_tapWait;
            m_tapWait = 0;
            m_position = 0;
            m_beatIndex = 0;
        } else if (m_tapWait < 0) {
            m_position += n;
            mixFrames(s, n, silent);
            break;
        }
        if (m_restartPending) {
            m_beatIndex = -1;
            m_restartPending = false;
        }
        bool boundary = false;
        if (m_position >= m_interval) {
            m_position = 0;
            m_holdSilent = false;
            boundary = true;
        } else if (m_position == 0) {
            boundary = true;
        }
        if (boundary || m_beatChangedByHost) {
            const bool hostMoved = m_beatChangedByHost;
            m_beatChangedByHost = false;
            if (m_sync && m_hostPlaying) {
                if (hostMoved)
                    click(m_beatIndex);
            } else {
                m_beatIndex += 1;
                if (m_beatIndex >= m_signature.upper) {
                    m_beatIndex -= m_signature.upper;
                    m_barCounter += 1;
                }
                click(m_beatIndex);
            }
        }
        int32_t c = std::min(m_interval - m_position, limit);
        if (c < 2)
            c = 1;
        m_position += c;
        mixFrames(s, c, silent);
        s += c;
        n -= c;
    }
}

void MetronomAudioData::applyTimeSignature(int32_t index)
{
    const auto& table = TimeSignatureTable();
    if (index < 0 || size_t(index) >= table.size())
        return;
    if (sameTimeSignature(m_signature, table[size_t(index)]))
        return;
    m_signature = table[size_t(index)];
    m_beatIndex = m_signature.upper - 1;
    m_position = 0;
    if (!isGlobal())
        m_tableIndex = index;
    if (DB::Database* db = database(); db != nullptr && db->soundDatabase() != nullptr)
        db->soundDatabase()->markModified();
    recomputeInterval();
}

MetronomAudioData::TimeSignatureState MetronomAudioData::timeSignatureState() const
{
    return TimeSignatureState{m_signature, m_beatIndex + 1, m_firstPlay, m_tapWait, m_position, m_bpm};
}

void MetronomAudioData::restoreStoredTempo()
{
    if (!m_sync) {
        m_bpm = m_storedTempo;
        pushTempo(m_storedTempo);
        recomputeInterval();
    }
    applyTimeSignature(m_tableIndex);
}

bool MetronomAudioData::loadClickSample(const std::filesystem::path& path, AB::AudioBlock& block)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || m_clickState == nullptr)
        return false;
    std::unique_lock lock(m_clickState->sampleMutex);
    std::unique_ptr<MEDIA::AudioDecoderStream> decoder = MEDIA::openFileDecoder(path);
    ClickPipeline pipeline;
    bool opened = false;
    if (decoder) {
        pipeline.setDecoder(decoder.release(), true);
        pipeline.setRates(rackRate(), -1.0f);
        opened = pipeline.open(1);
    }
    if (!opened) {
        pipeline.close();
        // The notification broadcaster belongs to the editor's side; until it is linked the
        // message goes to the error stream.
        std::cerr << kLoadErrorTitle << ": " << kLoadErrorText << '\n';
        return false;
    }
    const uint32_t frames = pipeline.format().frameCount;
    if (block.channelCount() < 2 || block.capacity() < frames)
        block.allocate(2, frames);
    block.setFrameCount(frames);
    pipeline.read(block, 0, false);
    m_clickState->decodedRate = rackRate();
    m_clickState->sampleLoaded.store(true);
    // The pipeline is this call's own: closing it (which waits for a fade no audio thread
    // runs) need not keep the audio thread away from the samples.
    lock.unlock();
    pipeline.close();
    return true;
}

bool MetronomAudioData::loadFirstClickFile(const std::filesystem::path& path)
{
    if (m_clickState == nullptr || !loadClickSample(path, m_clickState->firstClick))
        return false;
    m_clickState->firstClickPath = path;
    return true;
}

bool MetronomAudioData::loadSecondClickFile(const std::filesystem::path& path)
{
    if (m_clickState == nullptr || !loadClickSample(path, m_clickState->secondClick))
        return false;
    m_clickState->secondClickPath = path;
    return true;
}

std::filesystem::path MetronomAudioData::clickFilePath() const
{
    return m_clickState != nullptr ? m_clickState->firstClickPath : std::filesystem::path();
}

std::filesystem::path MetronomAudioData::clackFilePath() const
{
    return m_clickState != nullptr ? m_clickState->secondClickPath : std::filesystem::path();
}

} // namespace OVN::VLTR::COMP
