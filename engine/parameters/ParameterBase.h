#pragma once
// Base of every rack parameter: a setting of a unit that the user, the host, a controller
// assignment or a modulator can change. The live value lives in the unit's DSP effect and is
// reached through a value adaptor (see Parameter); this base keeps what is shared by all value
// types: flags, names, the remote range, the modulation offset, the host-automation slot and
// the change mask through which user-interface objects learn of changes by polling. As an
// undo subscriber it submits the undo step of a finished edit gesture.
//
// Threads: values are set on the user-interface thread and on the audio thread (host
// automation, controllers, modulation) without lock and without allocation. The change and
// listener masks, the flags, the modulation offset and the polling mark are atomics for
// that reason. Persistence, edit gestures and everything else run on the user-interface
// thread.

#include "engine/database/BlockingUndoSubscriber.h"
#include "engine/database/DatabaseOwner.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace OVN::GP {
class Stream;
}
namespace OVN::XML {
class Node;
}
namespace OVN::VLTR::DB {
class HostAutomationDatabase;
}

namespace OVN::VLTR::COMP {

class ParameterOwner;

class ParameterBase : public OVN::VLTR::DB::DatabaseOwner, public OVN::VLTR::DB::BlockingUndoSubscriber {
public:
    // Flag bits; no other bit has a meaning.
    enum Flag : uint32_t {
        // An on/off control without drag gesture: edit gestures do not touch the host, the
        // host-automation database wraps each reported change in its own touch and release.
        binary = 0x1,
        // A momentary switch: controller assignments follow the control's press and release.
        gate = 0x2,
        // The parameter is stored in presets and session chunks.
        auto_save = 0x4,
        // While set, value changes are not reported to the host.
        no_host_report = 0x8,
        owns_adaptor = 0x10,
        owns_converter = 0x20,
        // The parameter gets a host-automation slot.
        automatable = 0x40,
        // Selectors and action controls; never offered for modulation.
        meta_param = 0x80,
        modulatable = 0x100,
        // syncFromEffect records a value read from the effect without writing it back.
        sync_without_apply = 0x200,
        // May be assigned to MIDI learn, macros and remote controls.
        controllable = 0x800,
        // The unit's bypass parameter, announced as such to the host.
        host_bypass = 0x1000,
        // A finished edit gesture that changed the value leaves an undo step.
        undoable = 0x2000,
    };
    static constexpr uint32_t kDefaultFlags = automatable | modulatable | controllable | undoable;
    // The mask bits that are handed out to listeners (bit 31 never is).
    static constexpr uint32_t kListenerBits = 0x7FFFFFFFu;

    // The value text shown to the user and the host for a normalised value.
    using DisplayFormatter = void (*)(float normalized, std::string& text, ParameterOwner* owner);

    ParameterBase(std::string name, std::string shortId, ParameterOwner* owner);
    ~ParameterBase() override = default;

    // Looks up the host-automation database through the root database.
    void attach() override;
    // Undo-subscriber side: the root link (finished edits are submitted through it).
    OVN::VLTR::DB::Database* rootDatabase() override { return m_database; }

    // Value access. Conversions between the types follow the receiving parameter: see
    // Parameter. The double overloads only spare callers an ambiguous call.
    virtual void setValue(int value) = 0;
    virtual void setValue(bool value) = 0;
    virtual void setValue(float value) = 0;
    void setValue(double value) { setValue(static_cast<float>(value)); }
    virtual void getValue(int& out) = 0;
    virtual void getValue(bool& out) = 0;
    virtual void getValue(float& out) = 0;
    // The current value in normalised form, without modulation.
    virtual float getNormalizedValue() = 0;
    // Records a value that changed inside the effect.
    virtual void syncFromEffect() = 0;
    virtual void setNormalizedValue(float normalized) = 0;

    // Persistence (user-interface thread). writeXml appends a "parameter" element to node;
    // readXml reads such an element; the chunk form is two chunk blocks.
    virtual void writeXml(OVN::XML::Node node);
    virtual void writeBinary(OVN::GP::Stream& stream) = 0;
    virtual bool readXml(OVN::XML::Node element);
    virtual bool readBinary(OVN::GP::Stream& stream) = 0;

    // Setting the default also sets the value.
    virtual void setDefault(int value) = 0;
    virtual void setDefault(bool value) = 0;
    virtual void setDefault(float value) = 0;
    void setDefault(double value) { setDefault(static_cast<float>(value)); }
    virtual void getDefault(int& out) = 0;
    virtual void getDefault(bool& out) = 0;
    virtual void getDefault(float& out) = 0;

    // The edit gesture around a user's change (user-interface thread).
    virtual void beginEdit();
    virtual void endEdit();

    // Writes value + modulation offset (clamped to the range) into the effect; the recorded
    // value, the owner and the change mask are not touched.
    virtual void applyModulation() = 0;
    // Writes default + modulation offset into the effect; the recorded value follows at the
    // next syncFromEffect.
    virtual void resetEffectToDefault() = 0;

    virtual bool isFloat() const = 0;
    virtual bool isInt() const = 0;
    virtual bool isBool() const = 0;

    // Modulation (audio thread, under the modulation database's lock).
    void setModulationOffset(float offset);
    void clearModulationOffset();
    float modulationOffset() const { return m_modulationOffset.load(std::memory_order_relaxed); }
    bool isModulationTarget() const { return m_modulationTarget.load(std::memory_order_relaxed); }
    void setModulationTarget(bool on) { m_modulationTarget.store(on, std::memory_order_relaxed); }

    // Change notification. A change sets every bit; each listener takes one bit and clears
    // it when it has seen the change.
    uint32_t allocateListenerBit();
    void releaseListenerBit(uint32_t bit);
    uint32_t changeMask() const { return m_changeMask.load(std::memory_order_acquire); }
    uint32_t listenerMask() const { return m_listenerMask.load(std::memory_order_acquire); }
    // Clears the listener's bit; true when it was set (a change the listener has not seen).
    bool takeChange(uint32_t bit) { return (m_changeMask.fetch_and(~bit, std::memory_order_acq_rel) & bit) != 0; }
    void markChanged() { m_changeMask.fetch_or(0xFFFFFFFFu, std::memory_order_release); }

    // The user-interface poll sets this while it pulls the value out of the effect, so that
    // the value it records is not reported back to the host.
    void setPolling(bool on) { m_polling.store(on, std::memory_order_relaxed); }
    bool isPolling() const { return m_polling.load(std::memory_order_relaxed); }

    uint32_t flags() const { return m_flags.load(std::memory_order_relaxed); }
    bool hasFlag(uint32_t flag) const { return (flags() & flag) != 0; }
    void setFlags(uint32_t flags) { m_flags.store(flags, std::memory_order_relaxed); }
    void addFlags(uint32_t flags) { m_flags.fetch_or(flags, std::memory_order_relaxed); }
    void clearFlags(uint32_t flags) { m_flags.fetch_and(~flags, std::memory_order_relaxed); }
    // Offered as a modulation target: automatable and modulatable, not a meta parameter.
    bool isOfferedForModulation() const { return (flags() & 0x1C0u) == 0x140u; }

    const std::string& name() const { return m_name; }
    const std::string& shortId() const { return m_shortId; }
    ParameterOwner* owner() const { return m_owner; }
    // The DSP effect of the owner's binding; null without owner.
    void* ownerEffect() const;

    float remoteMin() const { return m_remoteMin; }
    float remoteMax() const { return m_remoteMax; }
    void setRemoteMin(float value) { m_remoteMin = value; }
    void setRemoteMax(float value) { m_remoteMax = value; }
    int32_t stepCount() const { return m_stepCount; }
    void setStepCount(int32_t steps) { m_stepCount = steps; }
    int32_t numericKey() const { return m_numericKey; }
    void setNumericKey(int32_t key) { m_numericKey = key; }
    DisplayFormatter displayFormatter() const { return m_displayFormatter; }
    void setDisplayFormatter(DisplayFormatter formatter) { m_displayFormatter = formatter; }
    int32_t hostIndex() const { return m_hostIndex.load(std::memory_order_relaxed); }
    void setHostIndex(int32_t index) { m_hostIndex.store(index, std::memory_order_relaxed); }
    OVN::VLTR::DB::HostAutomationDatabase* hostAutomation() const { return m_hostAutomation; }

    // Hands the parameter to the host-automation database (sound modified, host report).
    void notifyHostAutomation();

protected:
    // Parameter<T> re-applies its value through its adaptor.
    void setModulationOffsetValue(float offset) { m_modulationOffset.store(offset, std::memory_order_relaxed); }
    bool ownerInChain() const;
    // The common end of every assignment: host report (unless suppressed), owner notice,
    // change mask. reportToHost is false when the value was only recorded.
    void finishAssignment(bool reportToHost);
    // The usage statistics of a finished, recorded edit.
    void countEdit();

private:
    std::atomic<uint32_t> m_changeMask{0xFFFFFFFFu};
    std::atomic<uint32_t> m_listenerMask{0};
    std::atomic<float> m_modulationOffset{0.0f};
    std::atomic<uint32_t> m_flags{kDefaultFlags};
    std::atomic<bool> m_polling{false};
    std::atomic<bool> m_modulationTarget{false};
    std::string m_name;
    std::string m_shortId;
    ParameterOwner* m_owner;
    float m_remoteMin = 0.0f;
    float m_remoteMax = 1.0f;
    int32_t m_stepCount = 0;
    int32_t m_numericKey = 0;
    DisplayFormatter m_displayFormatter = nullptr;
    std::atomic<int32_t> m_hostIndex{-1};
    OVN::VLTR::DB::HostAutomationDatabase* m_hostAutomation = nullptr;
};

} // namespace OVN::VLTR::COMP
