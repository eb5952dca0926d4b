#pragma once
// The audio side of a rack unit: owns the unit's parameters, reaches the unit's DSP effect,
// hands the rack's process lists the functions that process the unit, switches the effect
// on and off with or without fades, keeps the unit's suspended state, registers the unit
// with the control databases when it enters the rack and persists the parameters.
//
// Threads: the user-interface thread creates, reads, writes and switches the binding. The
// audio thread runs the process and control functions (through the process lists, which
// mark each pass in the audio pass record) and reaches switchOn/switchOff through the "Pwr"
// parameter's adaptor (host automation, controllers, modulation): those two touch only the
// effect's switch state and the modulation database's try-locked reset, and allocate
// nothing. The rack's background worker waits through the audio pass record.

#include "engine/comp/AudioPassRecord.h"
#include "engine/database/DatabaseOwner.h"
#include "engine/parameters/ParameterBase.h"
#include "engine/parameters/ValueAdaptor.h"
#include "platform/xml/Node.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace OVN::GP {
class Stream;
}
namespace OVN::DSP {
class EffectBase;
}
namespace OVN::VLTR {
class TimeInfoBroadcaster;
}
namespace OVN::VLTR::DB {
class MacroControlDatabase;
class ModulationDatabase;
struct ParameterDescription;
} // namespace OVN::VLTR::DB
namespace OVN::VLTR::AUDIO {
class ProcessList;
}

namespace OVN::VLTR::COMP {

class AudioConnectionMap;
class Component;
class ModulationSource;
struct SignalRecord;
template <class T>
class Parameter;

// Processes one span of the unit's audio: the binding's effect, the span's length in frames
// and the unit's buffers.
using ProcessFunction = void (*)(void* effect, int32_t frames, const SignalRecord& record);
// Runs at the end of every internal block.
using ControlFunction = void (*)(void* effect);

class alignas(64) ComponentAudioBase : public OVN::VLTR::DB::DatabaseOwner {
public:
    // Type ids whose parameters are never modulated: the foot-controller manager and the
    // macro unit.
    static constexpr int32_t kFootControllerManagerTypeId = 89000;
    static constexpr int32_t kMacrosTypeId = 153000;

    // The adaptor of the "Pwr" parameter: switches the binding's effect with fade when the
    // value changes and is to be applied. Runs on whichever thread sets "Pwr".
    class ComponentOnOffAdaptor : public ValueAdaptor<bool> {
    public:
        explicit ComponentOnOffAdaptor(ComponentAudioBase* binding) : m_binding(binding) {}

        float toNormalized(bool value) const override { return value ? 1.0f : 0.0f; }
        bool fromNormalized(float normalized) const override;
        void set(void* effect, bool value, bool apply) override;
        bool get(void* /*effect*/, bool /*useLastWritten*/) override { return m_cached.load(std::memory_order_relaxed); }

    private:
        ComponentAudioBase* m_binding;
        std::atomic<bool> m_cached{true};
    };

    ComponentAudioBase();
    // Deletes the parameters; the modulation sources belong to the derived binding.
    ~ComponentAudioBase() override;

    // Virtual operations, in the order the binding classes know them.
    void attach() override {}
    // enableAutomation = not fix, staticAutomation = fix, active.
    virtual void activate();
    virtual void deactivate();
    // Registers the effect with the broadcaster when there is one.
    virtual void registerTimeInfo(OVN::VLTR::TimeInfoBroadcaster& broadcaster);
    // One "parameter" element: read by the parameter whose short id is its "id".
    virtual void readParameterXml(OVN::XML::Node element);
    // The "component-audio" element below the unit's "component" element.
    virtual void readXml(OVN::XML::Node component);
    virtual void writeXml(OVN::XML::Node component);
    // The parameter chunk blocks. readBinary never throws; writeBinary throws
    // OVN::VLTR::DB::ChunkBlockError when the stream fails.
    virtual bool readBinary(OVN::GP::Stream& stream);
    virtual void writeBinary(OVN::GP::Stream& stream);
    virtual void loadDefaultPreset();
    // Null when the unit processes no audio, respectively has no control step.
    virtual ProcessFunction processFunction() = 0;
    virtual ControlFunction controlFunction() = 0;
    // Creates "Pwr" for units with an on/off switch; binding classes call it first.
    virtual void createParameters();
    virtual void registerModulationSources() {}
    // The unit has just been taken into a new process list.
    virtual void linkRackUnits() {}
    virtual bool isStereoSwitchable() const { return false; }
    // 0; amplifiers 1, cabinet heads and control rooms 2.
    virtual int32_t stageKind() const { return 0; }
    virtual void prepare(float /*sampleRate*/, int32_t /*blockSize*/) {}
    // The DSP effect; null when the unit has none.
    virtual void* effect() = 0;
    virtual OVN::DSP::EffectBase* effectBase() = 0;
    virtual void onParameterChanged(ParameterBase* /*parameter*/) {}
    virtual void switchOff(bool fade);
    virtual void switchOn(bool fade);
    virtual void applyModulation();
    virtual void describeParameter(OVN::VLTR::DB::ParameterDescription& description, ParameterBase& parameter);
    // Extra buffers for the process-list builder; how many were requested.
    virtual int32_t requestBuffers(AudioConnectionMap& /*map*/) { return 0; }
    // The buffers this unit processes: the current record of the build (null when none).
    virtual const SignalRecord* connectBuffers(const SignalRecord* record) { return record; }
    virtual void leaveRack();
    virtual void beforeEnterRack() {}
    virtual void releaseEffect() {}
    virtual void startInRack();
    virtual void registerBackgroundWork() {}
    // Called by resetParametersToDefaults before the reset.
    virtual void defineParameterDefaults() {}
    // Called by readBinary after every entry was read.
    virtual void afterParametersRead() {}

    // Parameters. Each is linked to the binding's root database, bound to the adaptor and
    // the formatter, flagged auto_save / owns_adaptor from the arguments and appended.
    Parameter<float>* addFloatParameter(ValueAdaptor<float>* adaptor, std::string name, std::string shortId,
                                        ParameterBase::DisplayFormatter formatter, bool autoSave, bool ownsAdaptor);
    Parameter<int>* addIntParameter(ValueAdaptor<int>* adaptor, std::string name, std::string shortId,
                                    ParameterBase::DisplayFormatter formatter, bool autoSave, bool ownsAdaptor);
    Parameter<bool>* addBoolParameter(ValueAdaptor<bool>* adaptor, std::string name, std::string shortId,
                                      ParameterBase::DisplayFormatter formatter, bool autoSave, bool ownsAdaptor);
    // "Off" below 0.5, "On" otherwise.
    static void boolDisplayText(float value, std::string& text, ParameterOwner* owner);
    // Exact, case-sensitive; null when none.
    ParameterBase* findParameter(std::string_view shortId) const;
    ParameterBase* findParameterByName(std::string_view name) const;
    const std::vector<std::unique_ptr<ParameterBase>>& parameters() const { return m_parameters; }
    uint64_t parameterCount() const { return m_parameters.size(); }

    void addModulationSource(ModulationSource* source, std::string name, std::string shortId);
    const std::vector<ModulationSource*>& modulationSources() const { return m_modulationSources; }

    // defineParameterDefaults, then every parameter but "Pwr" back to its default.
    void resetParametersToDefaults();
    // Key a*100000000 + b*1000000 + c*10000 + d*100 + e for every parameter.
    void setParameterKeys(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    // No effect, or an effect that is neither on nor fading out.
    bool isOff();

    void setEnableAutomation(bool on);
    void setStaticAutomation(bool on, bool apply);
    bool enableAutomation() const { return m_enableAutomation; }
    bool staticAutomation() const { return m_staticAutomation; }
    void registerHostAutomation();
    void unregisterHostAutomation();

    // Entries for the owner unit in a process list under construction.
    void addProcessEntry(OVN::VLTR::AUDIO::ProcessList& list, void* effect, const SignalRecord* record);
    void addControlEntry(OVN::VLTR::AUDIO::ProcessList& list, void* effect);

    Component* owner() const { return m_owner; }
    void setOwner(Component* owner) { m_owner = owner; }
    bool isActive() const { return m_active; }
    ComponentOnOffAdaptor& onOffAdaptor() { return m_onOffAdaptor; }
    AudioPassRecord& audioPassRecord() { return m_audioPass; }

    // Suspension, set and cleared by the unit's suspend and resume.
    bool isSuspended() const { return m_suspended.load(std::memory_order_acquire); }
    bool previousSuspended() const { return m_previousSuspended.load(std::memory_order_acquire); }
    void setSuspended(bool suspended) { m_suspended.store(suspended, std::memory_order_release); }
    void setPreviousSuspended(bool previous) { m_previousSuspended.store(previous, std::memory_order_release); }

protected:
    template <class T>
    Parameter<T>* addParameter(ValueAdaptor<T>* adaptor, std::string name, std::string shortId,
                               ParameterBase::DisplayFormatter formatter, bool autoSave, bool ownsAdaptor);
    // The unit sits in the rack's own list or in the global-effects container.
    bool isHostAutomatable() const;
    // The modulation database that serves the owner's parent container.
    OVN::VLTR::DB::ModulationDatabase* containerModulationDatabase() const;
    OVN::VLTR::DB::MacroControlDatabase* containerControllerDatabase() const;

    ComponentOnOffAdaptor m_onOffAdaptor{this};
    Component* m_owner = nullptr;
    std::vector<std::unique_ptr<ParameterBase>> m_parameters;
    std::vector<ModulationSource*> m_modulationSources;
    bool m_active = false;
    AudioPassRecord m_audioPass;
    // Read by switchOn/switchOff, which the audio thread reaches too.
    std::atomic<bool> m_suspended{false};
    std::atomic<bool> m_previousSuspended{false};
    bool m_enableAutomation = false;
    bool m_staticAutomation = false;
};

} // namespace OVN::VLTR::COMP
