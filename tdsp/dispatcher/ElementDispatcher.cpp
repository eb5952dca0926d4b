#include "tdsp/dispatcher/ElementDispatcher.h"

#include "tdsp/controller/ElementDispatcherControllerSet.h"
#include "tdsp/dispatcher/DispatchSlotList.h"
#include "tdsp/dispatcher/ElementDispatcherParam.h"
#include "tdsp/dispatcher/ElementDispatcherParamEnum.h"
#include "tdsp/dispatcher/ElementDispatcherRegistry.h"
#include "tdsp/dispatcher/ElementHost.h"
#include "tdsp/dispatcher/ParamRegistrationCompletion.h"

#include <exception>
#include <iostream>
#include <stdexcept>

namespace DSP {

namespace {

ElementImpl::Options dispatcherOptions(std::uint32_t sideChainInputSets, std::uint32_t auxOutputSets,
                                       std::uint32_t inputBuses)
{
    ElementImpl::Options options;
    options.crossfadeTime = 0.01f;
    options.sideChainInputSets = sideChainInputSets;
    options.auxOutputSets = auxOutputSets;
    options.inputBuses = inputBuses;
    options.markerFlag = false;
    return options;
}

// Registration mistakes of an element are skipped; debug builds say so.
void reportRegistrationProblem([[maybe_unused]] const String& text)
{
#ifndef NDEBUG
    std::cerr << text << '\n';
#endif
}

const ElementParamInfo& fallbackInfo()
{
    static const ElementParamInfo fallback;
    return fallback;
}

} // namespace

ElementDispatcher::ElementDispatcher(ElementHost* host, String name, float sampleRate, ChannelConfig config,
                                     std::uint32_t sideChainInputSets, std::uint32_t auxOutputSets,
                                     std::uint32_t inputBuses)
    : ElementImpl(host, std::move(name), sampleRate, config,
                  dispatcherOptions(sideChainInputSets, auxOutputSets, inputBuses))
    , m_registry(std::make_unique<ElementDispatcherRegistry>(static_cast<DSPCommandMailbox*>(this)))
{
}

ElementDispatcher::~ElementDispatcher() = default;

DispatchSlotList& ElementDispatcher::slotList() { return *m_registry->slots; }
const DispatchSlotList& ElementDispatcher::slotList() const { return *m_registry->slots; }

std::atomic<float>* ElementDispatcher::newFloatValueCell() { return &m_registry->floatCells.emplace_back(0.0f); }
std::atomic<bool>* ElementDispatcher::newBoolValueCell() { return &m_registry->boolCells.emplace_back(false); }
std::atomic<unsigned int>* ElementDispatcher::newUIntValueCell() { return &m_registry->uintCells.emplace_back(0u); }

// --- Registration ------------------------------------------------------------------------------

namespace {

template <typename Record>
void storeRecord(ElementDispatcherRegistry& registry, std::uint32_t index, Record record)
{
    if (index >= registry.pending.size())
        registry.pending.resize(std::size_t(index) + 1);
    // Actions and details of the entry stay; only the record is replaced.
    const String id = record.id;
    registry.pending[index].record = std::move(record);
    registry.idToIndex[id] = index;
}

} // namespace

ElementDispatcher::RegisterFloatParamHandle ElementDispatcher::registerFloatParamFn(
    std::uint32_t index, const String& id, value_range<float> range, float defaultValue, float* storage,
    SetterFn<float> audioSetter, SetterFn<float> controllerSetter)
{
    ParamStorageRef<float> ref(storage);
    ref.exchange(defaultValue);
    storeRecord(*m_registry, index,
                FloatParamRegistrationInfo{id, range, defaultValue, ref, std::move(audioSetter), std::move(controllerSetter)});
    return {this, index};
}

ElementDispatcher::RegisterFloatParamHandle ElementDispatcher::registerAtomicFloatParam(
    std::uint32_t index, const String& id, value_range<float> range, float defaultValue, std::atomic<float>* storage,
    SetterFn<float> audioSetter, SetterFn<float> controllerSetter)
{
    ParamStorageRef<float> ref(storage);
    ref.exchange(defaultValue);
    storeRecord(*m_registry, index,
                FloatParamRegistrationInfo{id, range, defaultValue, ref, std::move(audioSetter), std::move(controllerSetter)});
    return {this, index};
}

ElementDispatcher::RegisterBoolParamHandle ElementDispatcher::registerBoolParamFn(std::uint32_t index, const String& id,
                                                                                  bool defaultValue, bool* storage,
                                                                                  SetterFn<bool> audioSetter,
                                                                                  SetterFn<bool> controllerSetter)
{
    ParamStorageRef<bool> ref(storage);
    ref.exchange(defaultValue);
    storeRecord(*m_registry, index,
                BoolParamRegistrationInfo{id, defaultValue, ref, std::move(audioSetter), std::move(controllerSetter)});
    return {this, index};
}

ElementDispatcher::RegisterBoolParamHandle ElementDispatcher::registerAtomicBoolParam(
    std::uint32_t index, const String& id, bool defaultValue, std::atomic<bool>* storage, SetterFn<bool> audioSetter,
    SetterFn<bool> controllerSetter)
{
    ParamStorageRef<bool> ref(storage);
    ref.exchange(defaultValue);
    storeRecord(*m_registry, index,
                BoolParamRegistrationInfo{id, defaultValue, ref, std::move(audioSetter), std::move(controllerSetter)});
    return {this, index};
}

ElementDispatcher::RegisterEnumParamHandle ElementDispatcher::registerEnumParamFn(
    std::uint32_t index, const String& id, value_range<unsigned int> range, unsigned int defaultValue,
    const char* const* valueTexts, unsigned int* storage, SetterFn<unsigned int> audioSetter,
    SetterFn<unsigned int> controllerSetter)
{
    ParamStorageRef<unsigned int> ref(storage);
    ref.exchange(defaultValue);
    storeRecord(*m_registry, index,
                EnumParamRegistrationInfo{id, range, defaultValue, valueTexts, ref, std::move(audioSetter),
                                          std::move(controllerSetter)});
    return {this, index};
}

ElementDispatcher::RegisterEnumParamHandle ElementDispatcher::registerAtomicEnumParam(
    std::uint32_t index, const String& id, value_range<unsigned int> range, unsigned int defaultValue,
    const char* const* valueTexts, std::atomic<unsigned int>* storage, SetterFn<unsigned int> audioSetter,
    SetterFn<unsigned int> controllerSetter)
{
    ParamStorageRef<unsigned int> ref(storage);
    ref.exchange(defaultValue);
    storeRecord(*m_registry, index,
                EnumParamRegistrationInfo{id, range, defaultValue, valueTexts, ref, std::move(audioSetter),
                                          std::move(controllerSetter)});
    return {this, index};
}

void ElementDispatcher::addPostRegistrationAction(std::uint32_t index, boost::function<void()> action)
{
    if (index < m_registry->pending.size())
        m_registry->pending[index].postRegistrationActions.push_back(std::move(action));
}

std::uint32_t ElementDispatcher::numPendingRegistrations() const
{
    return static_cast<std::uint32_t>(m_registry->pending.size());
}

ElementParamInfo* ElementDispatcher::pendingInfo(std::uint32_t index)
{
    return index < m_registry->pending.size() ? &m_registry->pending[index].info : nullptr;
}

checked_value<ParamValueSource>& ElementDispatcher::changeSource(ElementThreadID side)
{
    return side == ElementThreadID::Controller ? m_registry->controllerChangeSource : m_registry->audioChangeSource;
}

bool ElementDispatcher::isParamRegistrationComplete() const { return m_registry->completed; }

void ElementDispatcher::completeParamRegistration()
{
    ElementDispatcherRegistry& r = *m_registry;
    if (r.completed)
        return;
    r.completed = true;

    const auto n = static_cast<std::uint32_t>(r.pending.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        PendingParamRegistration& entry = r.pending[i];
        if (entry.record.which() == 0) {
            reportRegistrationProblem(String("Parameter index %1 has not been registered").arg(String::number(i)));
            continue;
        }
        const ParamCompletionContext context{this,        r.slots.get(),         &GetParams(),
                                             &entry.info, &r.audioChangeSource, &r.controllerChangeSource};
        const std::optional<std::uint32_t> slot = completeRegistrationRecord(entry.record, context);
        if (!slot) {
            reportRegistrationProblem(String("Parameter registration for parameter index %1 failed. Was there already "
                                             "a parameter with the same ID?")
                                          .arg(String::number(i)));
            continue;
        }
        if (*slot != i) {
            reportRegistrationProblem(String("Parameter registration for parameter index %1 returned in the wrong "
                                             "index: %2")
                                          .arg(String::number(i))
                                          .arg(String::number(*slot)));
            continue;
        }
        for (const boost::function<void()>& action : entry.postRegistrationActions)
            action();
    }

    GetHost()->ReserveMemory(GetRequiredMemoryBytes());

    BeginSuspend();
    try {
        DispatchSlotList& slots = *r.slots;
        for (std::uint32_t s = 0; s < slots.size(); ++s)
            slots[s].deliverInitial();
    } catch (...) {
        EndSuspend();
        throw;
    }
    EndSuspend();

    for (Element* child : GetChildren())
        child->DispatchParamChanges();

    r.pending.clear();
    r.pending.shrink_to_fit();
    SetMarkerFlag();
}

// --- Access by ID --------------------------------------------------------------------------------

std::uint32_t ElementDispatcher::GetNumParams() const { return static_cast<std::uint32_t>(m_registry->paramMap.size()); }

const ElementParamMap& ElementDispatcher::GetParamMap() const { return m_registry->paramMap; }

ElementParamMap& ElementDispatcher::GetParams() { return m_registry->paramMap; }

ParamValue ElementDispatcher::GetParamValue(ElementThreadID side, const String& id) const
{
    const ElementParamMap& map = m_registry->paramMap;
    const auto it = map.find(id);
    if (it == map.end())
        return ParamValue(0.0f);
    switch (it->second.which()) {
    case kBoolParam:
        return ParamValue(boost::get<ElementParam<bool>>(it->second).GetValue(side));
    case kEnumParam:
        return ParamValue(boost::get<ElementParamEnum>(it->second).GetValue(side));
    default:
        return ParamValue(boost::get<ElementParam<float>>(it->second).GetValue(side));
    }
}

bool ElementDispatcher::SetParamValue(ElementThreadID side, const String& id, const ParamValue& value)
{
    ElementParamMap& map = m_registry->paramMap;
    const auto it = map.find(id);
    if (it == map.end() || it->second.which() != value.which())
        return false;
    const ParamValueSource source{0, side};
    switch (it->second.which()) {
    case kBoolParam:
        boost::get<ElementParam<bool>>(it->second).SetValue(side, boost::get<bool>(value), source);
        break;
    case kEnumParam:
        boost::get<ElementParamEnum>(it->second).SetValue(side, boost::get<unsigned int>(value), source);
        break;
    default:
        boost::get<ElementParam<float>>(it->second).SetValue(side, boost::get<float>(value), source);
        break;
    }
    return true;
}

const ElementParamInfo& ElementDispatcher::GetParam(const String& id) const
{
    const ElementDispatcherRegistry& r = *m_registry;
    if (!r.completed) {
        const auto it = r.idToIndex.find(id);
        if (it != r.idToIndex.end() && it->second < r.pending.size())
            return r.pending[it->second].info;
        return fallbackInfo();
    }
    const auto it = r.paramMap.find(id);
    if (it == r.paramMap.end())
        return fallbackInfo();
    switch (it->second.which()) {
    case kFloatParam:
        if (const auto* param = getFloatDispatcherParam(r.paramMap, id))
            return param->GetInfo();
        break;
    case kBoolParam:
        if (const auto* param = getBoolDispatcherParam(r.paramMap, id))
            return param->GetInfo();
        break;
    case kEnumParam:
        if (const auto* param = getEnumDispatcherParam(r.paramMap, id))
            return param->GetInfo();
        break;
    }
    return fallbackInfo();
}

namespace {

template <typename Handle, typename Impl>
Impl* findImpl(const ElementParamMap& map, const String& id)
{
    const auto it = map.find(id);
    if (it == map.end())
        return nullptr;
    const Handle* handle = boost::get<Handle>(&it->second);
    if (handle == nullptr)
        return nullptr;
    // The map holds shares of non-const implementations; the handle only hands them out const.
    return dynamic_cast<Impl*>(const_cast<typename Handle::Impl*>(handle->GetImpl()));
}

} // namespace

ElementDispatcherParam<float>* ElementDispatcher::getFloatDispatcherParam(const ElementParamMap& map, const String& id)
{
    return findImpl<ElementParam<float>, ElementDispatcherParam<float>>(map, id);
}

ElementDispatcherParam<bool>* ElementDispatcher::getBoolDispatcherParam(const ElementParamMap& map, const String& id)
{
    return findImpl<ElementParam<bool>, ElementDispatcherParam<bool>>(map, id);
}

ElementDispatcherParamEnum* ElementDispatcher::getEnumDispatcherParam(const ElementParamMap& map, const String& id)
{
    return findImpl<ElementParamEnum, ElementDispatcherParamEnum>(map, id);
}

ElementDispatcherParam<float>* ElementDispatcher::getFloatDispatcherParam(const String& id) const
{
    return getFloatDispatcherParam(m_registry->paramMap, id);
}

ElementDispatcherParam<bool>* ElementDispatcher::getBoolDispatcherParam(const String& id) const
{
    return getBoolDispatcherParam(m_registry->paramMap, id);
}

ElementDispatcherParamEnum* ElementDispatcher::getEnumDispatcherParam(const String& id) const
{
    return getEnumDispatcherParam(m_registry->paramMap, id);
}

std::uint32_t ElementDispatcher::GetParamIndexForID(const String& id) const
{
    const auto it = m_registry->paramMap.find(id);
    if (it == m_registry->paramMap.end())
        return kNoIndex;
    switch (it->second.which()) {
    case kFloatParam:
        if (const auto* param = getFloatDispatcherParam(id))
            return param->GetIndex();
        break;
    case kBoolParam:
        if (const auto* param = getBoolDispatcherParam(id))
            return param->GetIndex();
        break;
    case kEnumParam:
        if (const auto* param = getEnumDispatcherParam(id))
            return param->GetIndex();
        break;
    }
    return kNoIndex;
}

// --- Access by index -------------------------------------------------------------------------------

float ElementDispatcher::getFloatParamValue(ElementThreadID side, std::uint32_t index) const
{
    const DispatchInfo<float>* info = m_registry->slots->typed<float>(index);
    return info ? info->getValue(side) : 0.0f;
}

bool ElementDispatcher::getBoolParamValue(ElementThreadID side, std::uint32_t index) const
{
    const DispatchInfo<bool>* info = m_registry->slots->typed<bool>(index);
    return info ? info->getValue(side) : false;
}

unsigned int ElementDispatcher::getUIntParamValue(ElementThreadID side, std::uint32_t index) const
{
    const DispatchInfo<unsigned int>* info = m_registry->slots->typed<unsigned int>(index);
    return info ? info->getValue(side) : 0u;
}

template <typename T>
void ElementDispatcher::setParamByIndex(ElementThreadID side, std::uint32_t index, T value)
{
    DispatchSlotList& slots = *m_registry->slots;
    if (index >= slots.size())
        return;
    // Inside a change begun elsewhere, the change keeps that change's source.
    const checked_value<ParamValueSource>& context = changeSource(side);
    const ParamValueSource source = context.has_value() ? *context : ParamValueSource{0, side};
    slots[index].setValue(side, ParamValue(value), source);
}

void ElementDispatcher::setFloatParamValue(ElementThreadID side, std::uint32_t index, float value)
{
    setParamByIndex(side, index, value);
}

void ElementDispatcher::setBoolParamValue(ElementThreadID side, std::uint32_t index, bool value)
{
    setParamByIndex(side, index, value);
}

void ElementDispatcher::setUIntParamValue(ElementThreadID side, std::uint32_t index, unsigned int value)
{
    setParamByIndex(side, index, value);
}

void ElementDispatcher::setFloatParamValueOnAudioSide(ElementThreadID, std::uint32_t index, float value)
{
    setParamByIndex(ElementThreadID::Audio, index, value);
}

void ElementDispatcher::setBoolParamValueOnAudioSide(ElementThreadID, std::uint32_t index, bool value)
{
    setParamByIndex(ElementThreadID::Audio, index, value);
}

void ElementDispatcher::setUIntParamValueOnAudioSide(ElementThreadID, std::uint32_t index, unsigned int value)
{
    setParamByIndex(ElementThreadID::Audio, index, value);
}

// --- Change dispatch and controller set ------------------------------------------------------------

void ElementDispatcher::DispatchParamChanges()
{
    for (Element* child : GetChildren())
        child->DispatchParamChanges();
    DispatchSlotList& slots = *m_registry->slots;
    bool changed = false;
    for (std::uint32_t s = 0; s < slots.size(); ++s)
        changed = slots[s].poll() || changed;
    std::exception_ptr failure;
    try {
        OnParamsChanged(changed);
    } catch (...) {
        failure = std::current_exception();
    }
    for (std::uint32_t s = 0; s < slots.size(); ++s)
        slots[s].deliver();
    if (failure)
        std::rethrow_exception(failure);
}

Controller::ControllerSet* ElementDispatcher::GetControllerSet()
{
    ElementDispatcherRegistry& r = *m_registry;
    if (r.creatingControllerSet)
        throw std::logic_error("Calling ElementDispatcher::GetControllerSet() recursively. Make sure your custom "
                               "controller set's constructor does not call through to GetControllerSet()!");
    if (!r.controllerSet) {
        // The flag stays raised when creation throws: later calls then fail the same way.
        r.creatingControllerSet = true;
        Controller::ControllerSet* created = CreateControllerSet();
        r.creatingControllerSet = false;
        r.controllerSet.reset(created);
    }
    return r.controllerSet.get();
}

Controller::ControllerSet* ElementDispatcher::CreateControllerSet()
{
    return new Controller::ElementDispatcherControllerSet(this);
}

} // namespace DSP
