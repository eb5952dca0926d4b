#pragma once
// The interface of every processing element: identity and format, latency and tail, children,
// lifecycle, block processing and the command mailbox. The object interface, the host and parent
// elements call it; processing runs on the audio side, the rest on the control side unless
// stated. An element announces its destruction first thing in its destructor.

#include "tdsp/element/AnyElementParam.h"
#include "tdsp/element/ChannelConfig.h"
#include "tdsp/element/ElementParamInfo.h"
#include "tdsp/element/ElementThreadID.h"
#include "tdsp/element/ParamValue.h"
#include "tdsp/element/signals/Signal.h"
#include "tdsp/util/String.h"

#include <boost/any.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <span>

namespace Controller {
class ControllerSet;
}

namespace DSP {

class DSPCommand;

namespace Meter {
class MeterResultDelegateBase;
}

class Element {
public:
    using NamedObjects = std::map<String, Meter::MeterResultDelegateBase*>;

    Element() = default;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    virtual ~Element();

    virtual String GetName() const = 0;
    virtual bool IsRealtimeCapable() const { return true; }
    virtual bool IsOfflineCapable() const { return true; }
    // Control side: finishes or recirculates commands back from the audio side.
    virtual void ServiceCommands() = 0;
    virtual void DispatchParamChanges() = 0;
    virtual std::uint32_t GetNumChildren() const = 0;
    virtual Element* GetChild(std::uint32_t index) = 0;
    virtual const Element* GetChildConst(std::uint32_t index) const = 0;
    virtual bool AcceptsFormatChange(float sampleRate, ChannelConfig config) const = 0;
    virtual bool ChangeFormat(float sampleRate, ChannelConfig config) = 0;
    virtual float GetSampleRate() const = 0;
    virtual ChannelConfig GetChannelConfig() const = 0;
    virtual std::uint32_t GetNumChannels() const = 0;
    virtual std::uint32_t GetLatencySamples(ElementThreadID side) const = 0;
    virtual std::uint32_t GetMaxLatencySamples() const = 0;
    virtual std::uint32_t GetTailSamples() const { return 0; }
    virtual bool RequiresFullOfflineBlocks() const = 0;
    virtual void SetMode(std::uint32_t mode) = 0;
    virtual std::uint32_t GetMode() const = 0;
    virtual std::uint32_t GetNumInputBuses() const = 0;
    virtual std::uint32_t GetNumParams() const = 0;
    virtual std::uint32_t GetReservedValue() const { return 0; }
    virtual void ReservedHook() {}
    // Parameters by ID. Values on the side named by the call; an unregistered ID reads as the
    // float 0.0 and is not set.
    virtual ParamValue GetParamValue(ElementThreadID side, const String& id) const = 0;
    virtual bool SetParamValue(ElementThreadID side, const String& id, const ParamValue& value) = 0;
    // Control side: the element parameter map, read-only and modifiable.
    virtual const ElementParamMap& GetParamMap() const = 0;
    virtual ElementParamMap& GetParams() = 0;
    // Control side: the details of a parameter (a fallback record for an unknown ID).
    virtual const ElementParamInfo& GetParam(const String& id) const = 0;
    // Control side: the element's controller set, made on first use.
    virtual Controller::ControllerSet* GetControllerSet() = 0;
    virtual void BeginSuspend() = 0;
    virtual void EndSuspend() = 0;
    virtual bool HasVariableExtraParamBytes() const { return false; }
    virtual std::uint32_t GetExtraParamBytesSize() const { return 0; }
    virtual void GetDefaultExtraParamBytes(std::span<std::uint8_t>) const {}
    virtual std::uint32_t GetDefaultExtraParamBytesSize() const
    {
        HasVariableExtraParamBytes();
        return GetExtraParamBytesSize();
    }
    virtual void GetExtraParamBytes(std::span<std::uint8_t>) const {}
    virtual void SetExtraParamBytes(std::span<const std::uint8_t>) {}
    virtual std::optional<String> GetStatusText() const { return std::nullopt; }
    virtual std::optional<String> GetWarningText() const { return std::nullopt; }
    virtual void Reset() = 0;
    // Audio side: processes one block of bus 0 in place.
    virtual void Process(std::uint32_t frames, float** channels) = 0;
    // Audio side: processes one block of a bus in place; one pointer per channel.
    virtual void ProcessBus(std::uint32_t bus, std::uint32_t frames, float** channels) = 0;
    // Control side; the mailbox owns the command from here on.
    virtual void PostCommand(DSPCommand* command) = 0;
    virtual void ForwardedHook(std::uint32_t code, void* argument) = 0;
    virtual bool IsActive(ElementThreadID) const { return true; }
    virtual NamedObjects& GetNamedObjects() { return m_meterDelegates; }
    virtual void SetEnabled(bool on) = 0;
    // Audio side: the processed block, right after processing.
    virtual void AfterProcessHook(std::uint32_t, float**) {}
    // Audio side: the latency-compensated dry block.
    virtual void DryAudioHook(std::uint32_t, float**) {}
    virtual void ResetForProcessing() = 0;

    // Emitted first thing in the destructor so that observers drop their references.
    Connectable<>& DestructionSignal() { return m_destroyed; }
    // Named objects owned by the element (meter result providers).
    std::map<String, boost::any>& GetOwnedObjects() { return m_ownedObjects; }

private:
    Signal<> m_destroyed;
    std::map<String, boost::any> m_ownedObjects;
    NamedObjects m_meterDelegates;
};

} // namespace DSP
