#pragma once
// The metronome's audio binding: owns the click engine, its parameters, the decoded click
// samples and their files, loads the factory clicks, converts the samples again when the rack's
// rate changes and stores the time signature and sample files with the unit's audio state.
// Parameter creation, persistence and loading run on the user-interface thread; the process
// function on the audio thread; prepare where the rack changes its rate.

#include "engine/comp/ComponentAudio.h"
#include "engine/parameters/BoolValueConverter.h"
#include "engine/parameters/EffectValueChangeAdaptor.h"
#include "engine/parameters/IdentityValueConverter.h"
#include "engine/parameters/LinearValueConverter.h"
#include "media/metronome/MetronomAudioData.h"
#include "media/metronome/MetronomClickState.h"

#include <filesystem>

namespace OVN::VLTR::COMP {

class MetronomAU : public ComponentAudio<MetronomAudioData> {
public:
    static constexpr const char* kStateElement = "metronomau";
    static constexpr int32_t kStateVersion = 3;
    // Blocks of this version carry their texts as UTF-16.
    static constexpr int32_t kUtf16StateVersion = 2;
    static constexpr int32_t kPowerKey = 411021300;
    static constexpr float kMinimumTempo = 20.0f;
    static constexpr float kMaximumTempo = 400.0f;
    static constexpr const char* kContentSubfolder = "Metronome";
    static constexpr const char* kFirstClickName = "hiclave.wav";
    static constexpr const char* kSecondClickName = "lowclave.wav";

    MetronomAU();
    ~MetronomAU() override;

    // The factory content folder the default clicks are loaded from (set once by the
    // application at start-up; empty: no default clicks).
    static void setContentFolder(const std::filesystem::path& folder);
    static std::filesystem::path contentFolder();

    // Links the click engine to the unit's root database (rack clock, global setting).
    void attach() override;
    void createParameters() override;
    void defineParameterDefaults() override;
    ProcessFunction processFunction() override;
    ControlFunction controlFunction() override;
    void linkRackUnits() override;
    void prepare(float sampleRate, int32_t blockSize) override;
    void writeXml(OVN::XML::Node component) override;
    void readXml(OVN::XML::Node component) override;
    void writeBinary(OVN::GP::Stream& stream) override;
    bool readBinary(OVN::GP::Stream& stream) override;

    // Loads "hiclave.wav" and "lowclave.wav" from the content folder's "Metronome" folder;
    // anything missing is skipped silently.
    void loadDefaultClicks();

    // The preset part's values, applied as a rack preset asks: the signature follows unless the
    // metronome is global, the table index always.
    void applyPresetSignature(const TimeSignature& values);
    bool isGlobal() const;
    MetronomClickState& clickState() { return m_clicks; }
    float loadedRate() const { return m_clicks.decodedRate; }

private:
    // The signature's name becomes that of the first table entry equal in all five values.
    void nameSignatureFromTable();

    using Bool = EffectValueChangeAdaptor<MetronomAudioData, BoolValueConverter>;
    using Tempo = EffectValueChangeAdaptor<MetronomAudioData, LinearValueConverter<float>>;
    using Knob = EffectValueChangeAdaptor<MetronomAudioData, IdentityValueConverter>;

    Bool m_sync{&MetronomAudioData::setSync, BoolValueConverter(), true};
    Bool m_tap{&MetronomAudioData::onTap, BoolValueConverter(), false};
    Tempo m_tempo{&MetronomAudioData::setBPM, LinearValueConverter<float>(kMinimumTempo, kMaximumTempo), 120.0f};
    Bool m_mute{&MetronomAudioData::setMuted, BoolValueConverter(), true};
    Knob m_volume{&MetronomAudioData::setVolume, IdentityValueConverter(), 0.0f};
    MetronomClickState m_clicks;
};

} // namespace OVN::VLTR::COMP
