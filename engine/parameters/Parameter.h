#pragma once
// A rack parameter over float, int or bool. It records the value it last assigned and its
// default; the live value is in the owner's DSP effect, reached through the value adaptor.
// Every getter and every comparison uses the current value read back through the adaptor,
// so a value that changed inside the effect is seen. Threads: see ParameterBase; the value
// path takes no lock and allocates nothing.
//
// The value in the effect and the applied modulation form one pair: the current value is
// the effect's value less the modulation written with it, so a reader must never take one
// half from one write and the other half from another. Writes of the pair run under a
// sequence count (odd while a write is in progress), one at a time, without anyone waiting:
// a writer that finds another write in progress leaves its value in a slot that the writer
// at work writes, with the modulation offset of that moment, before it leaves. A reader
// retries a few times when a write overtook it and otherwise answers the value being
// written, so reads are wait-free on both threads.

#include "engine/parameters/ParameterBase.h"
#include "engine/parameters/StreamValueConverter.h"
#include "engine/parameters/ValueAdaptor.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace OVN::VLTR::COMP {

template <class T>
class Parameter : public ParameterBase {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, bool>);

public:
    using Value = T;

    Parameter(std::string name, std::string shortId, ParameterOwner* owner);
    // Deletes the adaptor and the converter when the parameter owns them.
    ~Parameter() override;

    using ParameterBase::setDefault;
    using ParameterBase::setValue;

    void setValue(int value) override;
    void setValue(bool value) override;
    void setValue(float value) override;
    void getValue(int& out) override;
    void getValue(bool& out) override;
    void getValue(float& out) override;
    float getNormalizedValue() override;
    void syncFromEffect() override;
    void setNormalizedValue(float normalized) override;

    void writeXml(OVN::XML::Node node) override;
    void writeBinary(OVN::GP::Stream& stream) override;
    bool readXml(OVN::XML::Node element) override;
    bool readBinary(OVN::GP::Stream& stream) override;

    void setDefault(int value) override;
    void setDefault(bool value) override;
    void setDefault(float value) override;
    void getDefault(int& out) override;
    void getDefault(bool& out) override;
    void getDefault(float& out) override;

    void beginEdit() override;
    void endEdit() override;

    void applyModulation() override;
    void resetEffectToDefault() override;

    bool isFloat() const override { return std::is_same_v<T, float>; }
    bool isInt() const override { return std::is_same_v<T, int>; }
    bool isBool() const override { return std::is_same_v<T, bool>; }

    // The current value: read back through the adaptor, without the applied modulation.
    T currentValue();
    // The value last assigned.
    T value() const { return m_value.load(std::memory_order_relaxed); }
    T defaultValue() const { return m_defaultValue; }
    T editStartValue() const { return m_editStartValue; }
    // The normalised offset written on top of the value at the last write into the effect.
    float appliedModulation() const { return m_appliedModulation.load(std::memory_order_relaxed); }

    ValueAdaptor<T>* valueAdaptor() const { return m_valueAdaptor; }
    // Binds the adaptor; the owns_adaptor flag says whether the parameter deletes it.
    void setValueAdaptor(ValueAdaptor<T>* adaptor) { m_valueAdaptor = adaptor; }
    StreamValueConverter<T>* streamConverter() const { return m_streamConverter; }
    // Installs the converter and sets or clears owns_converter.
    void setStreamConverter(StreamValueConverter<T>* converter, bool owns);

    // Conversions of the other value types into T (see setValue).
    static T convert(int value);
    static T convert(bool value);
    static T convert(float value);

private:
    // The single place where the parameter changes.
    void assign(T value, bool apply);
    // Has value + modulation offset written into the effect and the applied modulation
    // recorded: by this thread, or by the writer at work when another write is in progress.
    void writeModulated(T value);
    // Writes the latest posted value while no other writer is at work; returns when none is
    // left or another writer has taken over.
    void drainWrites();
    // The current value and the even write count it was read under (odd when it was taken
    // from a write in progress).
    T readCurrent(uint32_t& sequence);
    // value + modulation offset into the effect, the applied modulation recorded; only while
    // the write count is odd.
    void writeIntoEffect(T value);
    // Writes a value read back from the effect, unless another write came after the read.
    void writeBackUnlessOvertaken(T value, uint32_t sequence);
    bool differsFromCurrent(T value);
    T storedValue();
    void leaveUndoRecord();

    std::atomic<T> m_value;
    T m_defaultValue;
    T m_editStartValue{};
    ValueAdaptor<T>* m_valueAdaptor = nullptr;
    StreamValueConverter<T>* m_streamConverter = nullptr;
    std::atomic<float> m_appliedModulation{0.0f};
    // Odd while a writer writes the pair into the effect.
    std::atomic<uint32_t> m_writeSequence{0};
    // The latest value asked for, and how many values were posted and written (the counts
    // wrap).
    std::atomic<T> m_pendingValue;
    std::atomic<uint32_t> m_writesPosted{0};
    std::atomic<uint32_t> m_writesDone{0};
};

extern template class Parameter<float>;
extern template class Parameter<int>;
extern template class Parameter<bool>;

} // namespace OVN::VLTR::COMP
