#pragma once
// The engine side that the plug-in audio interface drives: start-up and shut-down, the audio
// entry, the rate, buses, programs, parameters and state. The base supplies defaults so that an
// engine overrides only what it offers. `process` runs on the host's audio thread; everything
// else on the host's main thread (`setSampleRate` with the interface's engine mutex held).

#include "engine/ab/AudioBlockSet.h"
#include "engine/ab/BusInfo.h"
#include "engine/ab/ParameterInfo.h"

#include <cstdint>
#include <map>
#include <string>

namespace OVN::GP {
class Stream;
}

namespace OVN::AB {

class InterfaceBase;

class IInstrument {
public:
    // Result of the preset-stream loader when the instrument offers none.
    static constexpr int32_t kPresetNotSupported = 3;

    IInstrument(InterfaceBase* owner, uint32_t hostParameterCount);
    // Deletes the blocks of both block sets.
    virtual ~IInstrument();

    IInstrument(const IInstrument&) = delete;
    IInstrument& operator=(const IInstrument&) = delete;

    virtual bool initialize() { return true; }
    // Forgets the interface.
    virtual void shutdown();
    // Renders `frames` frames (internal frames while the interface converts rates) from the
    // input set into the output set, walking the interface's event list.
    virtual void process(uint32_t frames) = 0;
    virtual void audioStarted() = 0;
    virtual void channelEnableChanged(uint32_t mask, int32_t channel, bool enabled) = 0;
    // The internal rate; may ask the interface for another one with `setConversionRatio`.
    virtual void setSampleRate(uint32_t rate) = 0;
    virtual void reset() = 0;
    virtual int64_t notify(int32_t code, int64_t value, void* data);
    virtual bool supportsSampleRate(uint32_t rate);
    // In internal frames.
    virtual uint32_t latency() { return 0; }
    virtual bool inputBusInfo(uint32_t bus, BusInfo& info);
    virtual bool outputBusInfo(uint32_t bus, BusInfo& info);
    virtual int32_t currentProgram() { return 0; }
    virtual void pollProgramChange(int32_t) {}
    virtual void programName(int32_t program, std::string& text);
    virtual void parameterName(uint32_t index, int32_t requestedLength, std::string& text);
    virtual void parameterInfo(uint32_t index, ParameterInfo& info);
    virtual double getParameterValue(uint32_t) { return 0.0; }
    virtual void setParameterValue(uint32_t, double) {}
    // The plain value of a normalised value as "%f" text.
    virtual bool valueToText(uint32_t index, double value, std::string& text);
    // False, value untouched, when the text holds no number.
    virtual bool textToValue(uint32_t index, const std::string& text, double& value);
    virtual double normalizedToPlain(uint32_t index, double value);
    // Clamped to [0, 1].
    virtual double plainToNormalized(uint32_t index, double value);
    // Fills a status text per MIDI device index; false when the instrument supplies none.
    virtual bool midiStatus(std::map<int32_t, std::string>& status, bool output);
    virtual bool getStateChunk(GP::Stream&) { return false; }
    virtual bool setStateChunk(GP::Stream&) { return false; }
    virtual int32_t loadPresetStream(GP::Stream&) { return kPresetNotSupported; }
    virtual void audioDeviceChanged(const std::string&) {}
    // The host renders offline (faster or slower than real time) while on.
    virtual void setOffline(bool /*on*/) {}

    // Edit gestures of the host-automation database, passed on to the interface.
    void beginParameterEdit(uint32_t index, int32_t threadKind);
    void reportParameterValue(uint32_t index, float value, int32_t threadKind);
    void endParameterEdit(uint32_t index, int32_t threadKind);

    // Instruments alive in the process.
    static uint32_t instanceCount();

    InterfaceBase* interfaceBase() const { return m_interface; }
    uint32_t hostParameterCount() const { return m_hostParameterCount; }
    AudioBlockSet& inputs() { return m_inputs; }
    AudioBlockSet& outputs() { return m_outputs; }

protected:
    InterfaceBase* m_interface;
    uint32_t m_hostParameterCount;
    AudioBlockSet m_inputs;
    AudioBlockSet m_outputs;
};

} // namespace OVN::AB
