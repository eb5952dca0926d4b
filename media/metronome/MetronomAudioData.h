#pragma once
// The metronome's DSP object: counts clicks at a tempo in a time signature and adds one of two
// click samples on every sounding click to the rack's stereo output. It follows the host's
// transport while synced, or runs on its own tempo and publishes its clock to the rack.
// processClicks, publishTimeInfo and setTimeInfo run on the audio thread; the setters on the
// thread that changes the parameter (fields written directly, as for every unit); the click
// loaders on the user-interface thread under the sample mutex.

#include "engine/database/DatabaseOwner.h"
#include "engine/dsp/EffectBase.h"
#include "engine/dsp/TimeInfoRecord.h"
#include "media/metronome/TimeSignature.h"

#include <cstdint>
#include <filesystem>

namespace OVN::AB {
class AudioBlock;
}

namespace OVN::VLTR::COMP {

struct MetronomClickState;

class MetronomAudioData : public DSP::EffectBase, public DB::DatabaseOwner {
public:
    // Shown when a click file cannot be decoded.
    static constexpr const char* kLoadErrorTitle = "Error";
    static constexpr const char* kLoadErrorText =
        "Sorry, the file couldn't be loaded.\nEither we don't support the format or the file is corrupted.";

    MetronomAudioData();
    ~MetronomAudioData() override;

    // The binding's state (samples, tap detector, visible flag, sample mutex); none until the
    // binding links it.
    void setClickState(MetronomClickState* state);
    // Audio thread: where processClicks adds its clicks, the current block's stereo outputs.
    void setOutputChannels(float* left, float* right)
    {
        m_left = left;
        m_right = right;
    }

    // Time-info listener: the full record only.
    uint32_t timeInfoFlags() const override { return kWantsTimeInfo; }
    void setTimeInfo(const DSP::TimeInfoRecord* record) override;

    void setBPM(float bpm);
    float getBPM() const { return m_bpm; }
    void setSync(bool sync);
    bool getSync() const { return m_sync; }
    // Knob 0..1: silence at 0, +6.02 dB at 1.
    void setVolume(float knob);
    float gain() const { return m_gain; }
    // The gain of a volume knob position.
    static float volumeGain(float knob);
    void setMuted(bool muted) { m_muted = muted; }
    bool muted() const { return m_muted; }
    void onTap(bool tap);

    void recomputeInterval();
    void restartAtDownbeat();
    // Audio thread, while not synced: the metronome's clock as a transport record, handed to
    // the rack's time-info broadcaster.
    void publishTimeInfo();
    DSP::TimeInfoRecord makeTimeInfo() const;
    // Audio thread: one internal block of at most 128 frames.
    void processClicks(int32_t frames);

    void applyTimeSignature(int32_t index);
    struct TimeSignatureState {
        TimeSignature signature;
        int32_t beatNumber;
        int32_t firstPlayPosition;
        int32_t tapWait;
        int32_t position;
        float bpm;
    };
    TimeSignatureState timeSignatureState() const;
    void restoreStoredTempo();

    // User-interface thread: decode a click file at the rack's rate into the block. False for a
    // missing file (silently) or one that cannot be decoded (with the notification); the block
    // is left as it was in both cases.
    bool loadClickSample(const std::filesystem::path& path, AB::AudioBlock& block);
    bool loadFirstClickFile(const std::filesystem::path& path);
    bool loadSecondClickFile(const std::filesystem::path& path);
    std::filesystem::path clickFilePath() const;
    std::filesystem::path clackFilePath() const;

    // State for the binding and tests.
    int32_t barCounter() const { return m_barCounter; }
    int32_t beatIndex() const { return m_beatIndex; }
    int32_t interval() const { return m_interval; }
    int32_t position() const { return m_position; }
    int32_t tapWait() const { return m_tapWait; }
    bool holdSilent() const { return m_holdSilent; }
    const TimeSignature& signature() const { return m_signature; }
    float storedTempo() const { return m_storedTempo; }
    int32_t tableIndex() const { return m_tableIndex; }
    void setReadingPreset(bool reading) { m_readingPreset = reading; }
    // Stored state being restored: the signature as read and the table index it matches.
    void setSignature(const TimeSignature& signature) { m_signature = signature; }
    void setTableIndex(int32_t index) { m_tableIndex = index; }
    bool hostPlaying() const { return m_hostPlaying; }

protected:
    bool init() override { return true; }
    void release() override {}
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override {}
    void switchOn(bool fade) override;
    void switchOffEffect(bool) override {}

private:
    static constexpr int32_t kSampleFinished = 0x7FFFFFFF;

    bool isGlobal() const;
    // Sets the tempo on the rack's broadcaster and re-sends it to the tempo listeners.
    void pushTempo(float bpm);
    // A click on beat b: restarts the beat's sample when the beat sounds.
    void click(int32_t beat);
    // Plays the running sample tails over `count` frames from `offset`, adding them to the
    // outputs unless silent or muted.
    void mixFrames(int32_t offset, int32_t count, bool silent);
    float rackRate() const;

    int32_t m_barCounter = 0;
    int32_t m_beatIndex = 0;
    int32_t m_interval = 0;
    int32_t m_position = 0;
    float m_sampleRate = 1.0f;
    float m_bpm = 120.0f;
    float m_gain = 1.0f;
    int32_t m_tapWait = 0;
    bool m_sync = false;
    bool m_muted = true;
    bool m_beatChangedByHost = false;
    bool m_hostPlaying = false;
    TimeSignature m_signature;
    float m_storedTempo = 120.0f;
    int32_t m_tableIndex = 0;
    bool m_readingPreset = false;
    AB::AudioBlock* m_firstClick = nullptr;
    AB::AudioBlock* m_secondClick = nullptr;
    // Finished until the first click: a new metronome would otherwise play both samples at
    // once when it is first switched on.
    int32_t m_firstPlay = kSampleFinished;
    int32_t m_secondPlay = kSampleFinished;
    bool m_holdSilent = false;
    bool m_restartPending = false;
    MetronomClickState* m_clickState = nullptr;
    float* m_left = nullptr;
    float* m_right = nullptr;
};

} // namespace OVN::VLTR::COMP
