#include "engine/parameters/Parameter.h"

#include "engine/database/Database.h"
#include "engine/parameters/ParameterUndoRecord.h"
#include "engine/persistence/ChunkBlock.h"
#include "engine/tools/Toolbox.h"
#include "sound/undo/UndoTransactionScope.h"
#include "platform/xml/Node.h"
#include "platform/xml/XmlValues.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace OVN::VLTR::COMP {

namespace {

// Smallest float difference that counts as a change of value.
constexpr float kValueEpsilon = 1e-20f;
// Smallest float difference that counts as an edit (one step of the float mantissa at 1).
constexpr float kEditEpsilon = 1.1920929e-7f;
// The parameter name in an edit's undo title is cropped to this many characters.
constexpr size_t kUndoTitleNameLength = 18;
// Edit records run under the undo-buffer mutex and the shared document lock.
constexpr int kUndoLockKind = 4;
// How often a read that a write overtook starts again before it answers from the pair
// being written.
constexpr int kReadAttempts = 4;
// The sequence of a read that answered from a write in progress (any odd count).
constexpr uint32_t kWriteInProgress = 1;

float clampUnit(float x)
{
    return std::clamp(x, 0.0f, 1.0f);
}

// float -> int conversions saturate and map NaN to 0, so that no input is undefined.
int saturatingInt(float x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 2147483648.0f)
        return INT_MAX;
    if (x <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(x);
}

// Nearest integer, halves to even.
int nearestInt(float x)
{
    return saturatingInt(std::nearbyint(x));
}

template <class T>
bool sameValue(T a, T b)
{
    if constexpr (std::is_same_v<T, float>)
        return !(std::fabs(a - b) >= kValueEpsilon);
    else
        return a == b;
}

template <class T>
T defaultInitial()
{
    if constexpr (std::is_same_v<T, float>)
        return 0.5f;
    else
        return T();
}

// The fences of the sequence count: a reader's loads stay before its second look at the
// count, a writer's stores after its odd count. ThreadSanitizer does not support thread
// fences; its builds (x86 only, where these two fences order nothing in the processor) keep
// just the compiler from moving the accesses.
inline void fenceAfterReads()
{
#if defined(__SANITIZE_THREAD__)
    std::atomic_signal_fence(std::memory_order_acquire);
#else
    std::atomic_thread_fence(std::memory_order_acquire);
#endif
}

inline void fenceBeforeWrites()
{
#if defined(__SANITIZE_THREAD__)
    std::atomic_signal_fence(std::memory_order_release);
#else
    std::atomic_thread_fence(std::memory_order_release);
#endif
}

// Value conversions of getValue and getDefault.
template <class From>
void convertOut(From v, int& out)
{
    if constexpr (std::is_same_v<From, float>)
        out = saturatingInt(v); // truncation toward zero
    else
        out = static_cast<int>(v);
}
template <class From>
void convertOut(From v, bool& out)
{
    out = v != From();
}
template <class From>
void convertOut(From v, float& out)
{
    out = static_cast<float>(v);
}

} // namespace

template <class T>
Parameter<T>::Parameter(std::string name, std::string shortId, ParameterOwner* owner)
    : ParameterBase(std::move(name), std::move(shortId), owner),
      m_value(defaultInitial<T>()),
      m_defaultValue(defaultInitial<T>()),
      m_pendingValue(defaultInitial<T>())
{
}

template <class T>
Parameter<T>::~Parameter()
{
    if (hasFlag(owns_adaptor))
        delete m_valueAdaptor;
    if (hasFlag(owns_converter))
        delete m_streamConverter;
}

template <class T>
void Parameter<T>::setStreamConverter(StreamValueConverter<T>* converter, bool owns)
{
    m_streamConverter = converter;
    if (owns)
        addFlags(owns_converter);
    else
        clearFlags(owns_converter);
}

template <class T>
T Parameter<T>::convert(int value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value != 0;
    else
        return static_cast<T>(value);
}

template <class T>
T Parameter<T>::convert(bool value)
{
    return static_cast<T>(value ? 1 : 0);
}

template <class T>
T Parameter<T>::convert(float value)
{
    if constexpr (std::is_same_v<T, float>)
        return value;
    else if constexpr (std::is_same_v<T, int>)
        return nearestInt(value);
    else
        return !std::isnan(value) && std::nearbyint(value) != 0.0f;
}

template <class T>
T Parameter<T>::currentValue()
{
    uint32_t sequence;
    return readCurrent(sequence);
}

template <class T>
T Parameter<T>::readCurrent(uint32_t& sequence)
{
    sequence = kWriteInProgress;
    if (m_valueAdaptor == nullptr)
        return value();
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        const uint32_t before = m_writeSequence.load(std::memory_order_acquire);
        if ((before & 1u) != 0)
            break;
        const T raw = m_valueAdaptor->get(ownerEffect(), modulationOffset() != 0.0f);
        const float applied = appliedModulation();
        fenceAfterReads();
        if (m_writeSequence.load(std::memory_order_relaxed) == before) {
            sequence = before;
            return m_valueAdaptor->fromNormalized(clampUnit(m_valueAdaptor->toNormalized(raw) - applied));
        }
    }
    // A write is in progress: the value last asked for (the one being written, or a later one
    // waiting for the writer at work) is the current value.
    const T pending = m_pendingValue.load(std::memory_order_acquire);
    return m_valueAdaptor->fromNormalized(clampUnit(m_valueAdaptor->toNormalized(pending)));
}

template <class T>
void Parameter<T>::writeIntoEffect(T value)
{
    const float base = m_valueAdaptor->toNormalized(value);
    const float modulated = clampUnit(base + modulationOffset());
    m_appliedModulation.store(modulated - base, std::memory_order_relaxed);
    m_valueAdaptor->set(ownerEffect(), m_valueAdaptor->fromNormalized(modulated), true);
}

template <class T>
void Parameter<T>::writeBackUnlessOvertaken(T value, uint32_t sequence)
{
    if (m_valueAdaptor == nullptr || (sequence & 1u) != 0)
        return; // the write in progress writes the value
    if (m_writeSequence.compare_exchange_strong(sequence, sequence + 1, std::memory_order_seq_cst)) {
        fenceBeforeWrites();
        writeIntoEffect(value);
        m_writeSequence.store(sequence + 2, std::memory_order_seq_cst);
    }
    // Writers that found this write in progress left their values for it.
    drainWrites();
}

template <class T>
void Parameter<T>::writeModulated(T value)
{
    if (m_valueAdaptor == nullptr)
        return;
    m_pendingValue.store(value, std::memory_order_relaxed);
    // Releases the value to whichever writer takes it.
    m_writesPosted.fetch_add(1, std::memory_order_seq_cst);
    drainWrites();
}

template <class T>
void Parameter<T>::drainWrites()
{
    // The count operations are sequentially consistent: a writer that posts and then finds
    // the count odd is seen by the writer at work, which looks at the posted count again
    // after it made the count even.
    uint32_t posted = m_writesPosted.load(std::memory_order_seq_cst);
    while (posted != m_writesDone.load(std::memory_order_acquire)) {
        uint32_t sequence = m_writeSequence.load(std::memory_order_seq_cst);
        if ((sequence & 1u) != 0)
            return; // the writer at work writes the value before it leaves
        if (m_writeSequence.compare_exchange_strong(sequence, sequence + 1, std::memory_order_seq_cst)) {
            fenceBeforeWrites();
            const uint32_t taken = m_writesPosted.load(std::memory_order_acquire);
            // The offset is read inside the write, so that a change of the offset made while
            // another write was in progress is never overwritten by the older offset.
            writeIntoEffect(m_pendingValue.load(std::memory_order_relaxed));
            m_writesDone.store(taken, std::memory_order_release);
            m_writeSequence.store(sequence + 2, std::memory_order_seq_cst);
        }
        posted = m_writesPosted.load(std::memory_order_seq_cst);
    }
}

template <class T>
void Parameter<T>::assign(T value, bool apply)
{
    // The effect first, the record second: a poll on another thread that meets the
    // assignment half done then reads the new value back from the effect and records it,
    // instead of taking the effect's old value for a change made inside the effect and
    // writing it back over the new one.
    if (apply)
        writeModulated(value);
    m_value.store(value, std::memory_order_relaxed);
    finishAssignment(apply);
}

template <class T>
bool Parameter<T>::differsFromCurrent(T v)
{
    return !sameValue(currentValue(), v) || !sameValue(value(), v);
}

template <class T>
void Parameter<T>::setValue(int value)
{
    const T v = convert(value);
    if (differsFromCurrent(v))
        assign(v, true);
}

template <class T>
void Parameter<T>::setValue(bool value)
{
    const T v = convert(value);
    if (differsFromCurrent(v))
        assign(v, true);
}

template <class T>
void Parameter<T>::setValue(float value)
{
    const T v = convert(value);
    if (differsFromCurrent(v))
        assign(v, true);
}

template <class T>
void Parameter<T>::getValue(int& out)
{
    convertOut(currentValue(), out);
}

template <class T>
void Parameter<T>::getValue(bool& out)
{
    convertOut(currentValue(), out);
}

template <class T>
void Parameter<T>::getValue(float& out)
{
    convertOut(currentValue(), out);
}

template <class T>
float Parameter<T>::getNormalizedValue()
{
    if (m_valueAdaptor == nullptr)
        return 0.0f;
    return m_valueAdaptor->toNormalized(currentValue());
}

template <class T>
void Parameter<T>::setNormalizedValue(float normalized)
{
    if (m_valueAdaptor == nullptr)
        return;
    const T v = m_valueAdaptor->fromNormalized(normalized);
    if (differsFromCurrent(v))
        assign(v, true);
}

template <class T>
void Parameter<T>::syncFromEffect()
{
    T recorded = value();
    uint32_t sequence;
    const T current = readCurrent(sequence);
    if (sameValue(recorded, current))
        return;
    // A value assigned by another thread since the read above is newer than the one read
    // back from the effect: it wins, and the next poll compares again.
    if (!m_value.compare_exchange_strong(recorded, current, std::memory_order_relaxed))
        return;
    const bool apply = !hasFlag(sync_without_apply);
    // Likewise in the effect: the value read back is written back only when no other write
    // came in between, so that it never lands on top of a newer value.
    if (apply)
        writeBackUnlessOvertaken(current, sequence);
    finishAssignment(apply);
}

template <class T>
void Parameter<T>::setDefault(int value)
{
    m_defaultValue = convert(value);
    assign(m_defaultValue, true);
}

template <class T>
void Parameter<T>::setDefault(bool value)
{
    m_defaultValue = convert(value);
    assign(m_defaultValue, true);
}

template <class T>
void Parameter<T>::setDefault(float value)
{
    m_defaultValue = convert(value);
    assign(m_defaultValue, true);
}

template <class T>
void Parameter<T>::getDefault(int& out)
{
    convertOut(m_defaultValue, out);
}

template <class T>
void Parameter<T>::getDefault(bool& out)
{
    convertOut(m_defaultValue, out);
}

template <class T>
void Parameter<T>::getDefault(float& out)
{
    convertOut(m_defaultValue, out);
}

template <class T>
void Parameter<T>::applyModulation()
{
    writeModulated(currentValue());
}

template <class T>
void Parameter<T>::resetEffectToDefault()
{
    writeModulated(m_defaultValue);
}

// Edit gestures.

template <class T>
void Parameter<T>::beginEdit()
{
    ParameterBase::beginEdit();
    m_editStartValue = currentValue();
}

template <class T>
void Parameter<T>::endEdit()
{
    ParameterBase::endEdit();
    if (!hasFlag(undoable))
        return;
    bool changed;
    if constexpr (std::is_same_v<T, float>)
        changed = std::fabs(value() - m_editStartValue) > kEditEpsilon;
    else
        changed = value() != m_editStartValue;
    if (!changed)
        return;
    leaveUndoRecord();
    countEdit();
}

template <class T>
void Parameter<T>::leaveUndoRecord()
{
    // Without a root database there is no undo buffer and the edit leaves no step.
    OVN::VLTR::DB::Database* root = m_database;
    if (root == nullptr || undoBuffer() == nullptr)
        return;
    const std::string title = "Modify " + OVN::VLTR::TOOLS::Toolbox::cropStringAppendEllipsis(name(), kUndoTitleNameLength);
    OVN::PM::UndoTransactionScope scope(root, title);
    executeCommand(std::make_unique<OVN::VLTR::GUI::ParameterUndoRecordNoDo<T>>(this, m_editStartValue),
                   kUndoLockKind);
}

// Persistence.

template <class T>
T Parameter<T>::storedValue()
{
    const T current = currentValue();
    return m_streamConverter != nullptr ? m_streamConverter->toStored(current) : current;
}

namespace {

template <class T>
std::string valueText(T v)
{
    std::string text;
    if constexpr (std::is_same_v<T, float>)
        OVN::XML::assignFloat(text, v);
    else if constexpr (std::is_same_v<T, int>)
        OVN::XML::assignInt(text, v);
    else
        text.assign(1, v ? '1' : '0');
    return text;
}

template <class T>
T parseValue(const std::string& text)
{
    if constexpr (std::is_same_v<T, float>)
        return OVN::XML::toFloat(text);
    else if constexpr (std::is_same_v<T, int>)
        return OVN::XML::toInt(text);
    else
        return OVN::XML::toInt(text) != 0;
}

} // namespace

template <class T>
void Parameter<T>::writeXml(OVN::XML::Node node)
{
    if (!hasFlag(auto_save))
        return;
    const T v = storedValue();
    OVN::XML::Node element;
    node.appendChild("parameter", nullptr, &element);
    ParameterBase::writeXml(element);
    element.setAttribute("name", name());
    element.setAttribute("id", shortId());
    element.setAttribute("value", valueText(v));
    if (m_valueAdaptor != nullptr)
        m_valueAdaptor->writeXml(element);
    if (m_streamConverter != nullptr)
        m_streamConverter->writeXml(element);
}

template <class T>
bool Parameter<T>::readXml(OVN::XML::Node element)
{
    if (!hasFlag(auto_save))
        return true;
    std::string text;
    element.getAttribute("id", text);
    if (text != shortId())
        return false;
    if (!ParameterBase::readXml(element))
        return false;
    if (!element.getAttribute("value", text))
        return false;
    T v = parseValue<T>(text);
    if (m_valueAdaptor != nullptr)
        m_valueAdaptor->readXml(element);
    if (m_streamConverter != nullptr) {
        m_streamConverter->readXml(element);
        v = m_streamConverter->fromStored(v);
    }
    setValue(v);
    return true;
}

template <class T>
void Parameter<T>::writeBinary(OVN::GP::Stream& stream)
{
    using OVN::VLTR::DB::ChunkBlockWrite;
    const bool stored = hasFlag(auto_save);
    {
        ChunkBlockWrite range(stream, 1);
        if (stored) {
            range.write(remoteMin());
            range.write(remoteMax());
        }
        range.close();
    }
    ChunkBlockWrite valueBlock(stream, 1);
    if (stored) {
        const T v = storedValue();
        if constexpr (std::is_same_v<T, int>)
            valueBlock.write(static_cast<int32_t>(v));
        else
            valueBlock.write(v);
        {
            ChunkBlockWrite adaptorBlock(stream, 1);
            if (m_valueAdaptor != nullptr)
                m_valueAdaptor->writeBinary(stream);
            adaptorBlock.close();
        }
        {
            ChunkBlockWrite converterBlock(stream, 1);
            if (m_streamConverter != nullptr)
                m_streamConverter->writeBinary(stream);
            converterBlock.close();
        }
    }
    valueBlock.close();
}

template <class T>
bool Parameter<T>::readBinary(OVN::GP::Stream& stream)
{
    using OVN::VLTR::DB::ChunkBlockRead;
    const bool stored = hasFlag(auto_save);
    {
        // The range block never decides the outcome.
        ChunkBlockRead range(stream);
        if (stored) {
            float remote = remoteMin();
            range.read(remote);
            setRemoteMin(remote);
            remote = remoteMax();
            range.read(remote);
            setRemoteMax(remote);
        }
    }
    ChunkBlockRead valueBlock(stream);
    if (!stored)
        return true;
    // A value block without its field sets the default.
    T v = m_defaultValue;
    if constexpr (std::is_same_v<T, int>) {
        int32_t field = v;
        valueBlock.read(field);
        v = field;
    } else {
        valueBlock.read(v);
    }
    // A value block that ends after its field (or holds nothing at all) carries no nested
    // blocks: they count as empty.
    const bool nestedBlocks = valueBlock.isValid() && stream.storage() != nullptr
                              && stream.storage()->tell32() < valueBlock.endPosition();
    if (nestedBlocks) {
        ChunkBlockRead adaptorBlock(stream);
        if (!adaptorBlock.isEmpty() && m_valueAdaptor != nullptr)
            m_valueAdaptor->readBinary(stream);
        if (!adaptorBlock.finish())
            return false;
    }
    if (nestedBlocks) {
        ChunkBlockRead converterBlock(stream);
        if (m_streamConverter != nullptr) {
            if (!converterBlock.isEmpty())
                m_streamConverter->readBinary(stream);
            v = m_streamConverter->fromStored(v);
            if (!converterBlock.finish())
                return false;
        }
    } else if (m_streamConverter != nullptr) {
        v = m_streamConverter->fromStored(v);
    }
    setValue(v);
    return true;
}

template class Parameter<float>;
template class Parameter<int>;
template class Parameter<bool>;

} // namespace OVN::VLTR::COMP
