#pragma once
// The base of every element with parameters: a registry in which the element, while it is
// constructed, registers its parameters by index and ID, and which its one completion turns into
// dispatch slots (reached by index on either side) and handles in the element parameter map
// (reached by ID on the control side). Registration and completion run on the constructing
// thread; the value operations on the side they name.

#include "tdsp/element/AnyElementParam.h"
#include "tdsp/element/ElementImpl.h"
#include "tdsp/element/ParamValue.h"
#include "tdsp/util/checked_value.h"
#include "tdsp/util/value_range.h"

#include <boost/function.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace Controller {
class ControllerSet;
}

namespace DSP {

class DispatchSlotList;
class ElementDispatcherParamEnum;
class ElementDispatcherRegistry;
template <typename T>
class ElementDispatcherParam;

class ElementDispatcher : public ElementImpl {
public:
    // One registered parameter's dispatch slot of any value type (0 float, 1 bool, 2 unsigned).
    class ParamSlot;

    // The result of a registration: amends the parameter's details until registration completes.
    template <typename T>
    class RegisterParamHandle {
    public:
        RegisterParamHandle(ElementDispatcher* dispatcher, std::uint32_t index) : m_dispatcher(dispatcher), m_index(index) {}

        RegisterParamHandle SetKindCode(int code) const { return edit([code](ElementParamInfo& i) { i.SetKindCode(code); }); }
        RegisterParamHandle SetUnit(const String& unit) const { return edit([&unit](ElementParamInfo& i) { i.SetUnit(unit); }); }
        RegisterParamHandle SetFlag() const { return edit([](ElementParamInfo& i) { i.SetFlag(); }); }
        RegisterParamHandle SetNumber(int number) const { return edit([number](ElementParamInfo& i) { i.SetNumber(number); }); }
        RegisterParamHandle SetKindCodeOne() const
            requires std::is_same_v<T, unsigned int>
        {
            return SetKindCode(1);
        }
        RegisterParamHandle SetKindCodeTwo() const
            requires std::is_same_v<T, bool>
        {
            return SetKindCode(2);
        }

        ElementDispatcher* dispatcher() const { return m_dispatcher; }
        std::uint32_t index() const { return m_index; }

    private:
        template <typename Edit>
        RegisterParamHandle edit(Edit&& change) const
        {
            // Only a pending registration has details to amend.
            if (ElementParamInfo* info = m_dispatcher->pendingInfo(m_index))
                change(*info);
            return *this;
        }

        ElementDispatcher* m_dispatcher;
        std::uint32_t m_index;
    };
    using RegisterFloatParamHandle = RegisterParamHandle<float>;
    using RegisterEnumParamHandle = RegisterParamHandle<unsigned int>;
    using RegisterBoolParamHandle = RegisterParamHandle<bool>;

    template <typename T>
    using SetterFn = boost::function<void(T)>;

    // The host is not owned and must outlive the element.
    ElementDispatcher(ElementHost* host, String name, float sampleRate, ChannelConfig config,
                      std::uint32_t sideChainInputSets = 0, std::uint32_t auxOutputSets = 0,
                      std::uint32_t inputBuses = 1);
    ~ElementDispatcher() override;

    // Element operations on parameters.
    void DispatchParamChanges() override;
    std::uint32_t GetNumParams() const override;
    ParamValue GetParamValue(ElementThreadID side, const String& id) const override;
    bool SetParamValue(ElementThreadID side, const String& id, const ParamValue& value) override;
    const ElementParamMap& GetParamMap() const override;
    ElementParamMap& GetParams() override;
    const ElementParamInfo& GetParam(const String& id) const override;
    // Control side. Created once, on first use, with CreateControllerSet.
    Controller::ControllerSet* GetControllerSet() override;

    // By index; either side, no lookup and no allocation on the audio side. A wrong index or a
    // slot of another type answers 0 / false and ignores sets.
    float getFloatParamValue(ElementThreadID side, std::uint32_t index) const;
    bool getBoolParamValue(ElementThreadID side, std::uint32_t index) const;
    unsigned int getUIntParamValue(ElementThreadID side, std::uint32_t index) const;
    void setFloatParamValue(ElementThreadID side, std::uint32_t index, float value);
    void setBoolParamValue(ElementThreadID side, std::uint32_t index, bool value);
    void setUIntParamValue(ElementThreadID side, std::uint32_t index, unsigned int value);
    // The same, always on the audio side whatever side is named.
    void setFloatParamValueOnAudioSide(ElementThreadID side, std::uint32_t index, float value);
    void setBoolParamValueOnAudioSide(ElementThreadID side, std::uint32_t index, bool value);
    void setUIntParamValueOnAudioSide(ElementThreadID side, std::uint32_t index, unsigned int value);

    // Control side: the implementation object behind an ID, or null.
    ElementDispatcherParam<float>* getFloatDispatcherParam(const String& id) const;
    ElementDispatcherParam<bool>* getBoolDispatcherParam(const String& id) const;
    ElementDispatcherParamEnum* getEnumDispatcherParam(const String& id) const;
    static ElementDispatcherParam<float>* getFloatDispatcherParam(const ElementParamMap& map, const String& id);
    static ElementDispatcherParam<bool>* getBoolDispatcherParam(const ElementParamMap& map, const String& id);
    static ElementDispatcherParamEnum* getEnumDispatcherParam(const ElementParamMap& map, const String& id);
    // The index of a parameter this dispatcher registered; kNoIndex for any other ID.
    static constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;
    std::uint32_t GetParamIndexForID(const String& id) const;

    // The slots, for code that addresses parameters by index.
    DispatchSlotList& slotList();
    const DispatchSlotList& slotList() const;

protected:
    // The controller set GetControllerSet keeps; the default serves this dispatcher's parameters.
    virtual Controller::ControllerSet* CreateControllerSet();

    // Value cells owned by the registry: zeroed, never moving, alive until the element dies.
    std::atomic<float>* newFloatValueCell();
    std::atomic<bool>* newBoolValueCell();
    std::atomic<unsigned int>* newUIntValueCell();

    // Registration, from the element's constructor. The first setter is the audio-side one, the
    // second the controller-side one; either may be empty. Member-function setters are called on
    // this element as its class E.
    template <typename E>
    RegisterFloatParamHandle registerFloatParam(std::uint32_t index, const String& id, value_range<float> range,
                                                float defaultValue, float* storage, void (E::*audioSetter)(float),
                                                std::type_identity_t<void (E::*)(float)> controllerSetter)
    {
        return registerFloatParamFn(index, id, range, defaultValue, storage, bindMember<E, float>(audioSetter),
                                    bindMember<E, float>(controllerSetter));
    }
    RegisterFloatParamHandle registerFloatParamFn(std::uint32_t index, const String& id, value_range<float> range,
                                                  float defaultValue, float* storage, SetterFn<float> audioSetter,
                                                  SetterFn<float> controllerSetter = {});
    RegisterFloatParamHandle registerAtomicFloatParam(std::uint32_t index, const String& id, value_range<float> range,
                                                      float defaultValue, std::atomic<float>* storage,
                                                      SetterFn<float> audioSetter, SetterFn<float> controllerSetter);

    template <typename E>
    RegisterBoolParamHandle registerBoolParam(std::uint32_t index, const String& id, bool defaultValue, bool* storage,
                                              void (E::*audioSetter)(bool),
                                              std::type_identity_t<void (E::*)(bool)> controllerSetter)
    {
        return registerBoolParamFn(index, id, defaultValue, storage, bindMember<E, bool>(audioSetter),
                                   bindMember<E, bool>(controllerSetter));
    }
    RegisterBoolParamHandle registerBoolParamFn(std::uint32_t index, const String& id, bool defaultValue, bool* storage,
                                                SetterFn<bool> audioSetter, SetterFn<bool> controllerSetter = {});
    RegisterBoolParamHandle registerAtomicBoolParam(std::uint32_t index, const String& id, bool defaultValue,
                                                    std::atomic<bool>* storage, SetterFn<bool> audioSetter,
                                                    SetterFn<bool> controllerSetter);

    // valueTexts: one text per value of the range, or null; not copied, so it must live until
    // registration completes.
    template <typename E>
    RegisterEnumParamHandle registerEnumParam(std::uint32_t index, const String& id, value_range<unsigned int> range,
                                              unsigned int defaultValue, const char* const* valueTexts,
                                              unsigned int* storage, void (E::*audioSetter)(unsigned int),
                                              std::type_identity_t<void (E::*)(unsigned int)> controllerSetter)
    {
        return registerEnumParamFn(index, id, range, defaultValue, valueTexts, storage,
                                   bindMember<E, unsigned int>(audioSetter), bindMember<E, unsigned int>(controllerSetter));
    }
    RegisterEnumParamHandle registerEnumParamFn(std::uint32_t index, const String& id, value_range<unsigned int> range,
                                                unsigned int defaultValue, const char* const* valueTexts,
                                                unsigned int* storage, SetterFn<unsigned int> audioSetter,
                                                SetterFn<unsigned int> controllerSetter = {});
    RegisterEnumParamHandle registerAtomicEnumParam(std::uint32_t index, const String& id,
                                                    value_range<unsigned int> range, unsigned int defaultValue,
                                                    const char* const* valueTexts, std::atomic<unsigned int>* storage,
                                                    SetterFn<unsigned int> audioSetter,
                                                    SetterFn<unsigned int> controllerSetter);

    // Once, at the end of the element's constructor: turns the pending registrations into slots
    // and handles, runs their post-registration actions and hands out the initial values.
    void completeParamRegistration();
    bool isParamRegistrationComplete() const;

    // Work to run once the parameter at the index exists (bindings); dropped when the index has
    // no pending registration.
    void addPostRegistrationAction(std::uint32_t index, boost::function<void()> action);
    std::uint32_t numPendingRegistrations() const;
    // The details of a pending registration, or null.
    ElementParamInfo* pendingInfo(std::uint32_t index);

    // The change source of a side while a change begun elsewhere is applied there.
    checked_value<ParamValueSource>& changeSource(ElementThreadID side);

private:
    template <typename E, typename T>
    SetterFn<T> bindMember(void (E::*setter)(T))
    {
        static_assert(std::is_base_of_v<ElementDispatcher, E>);
        if (!setter)
            return {};
        E* element = static_cast<E*>(this);
        return [element, setter](T value) { (element->*setter)(value); };
    }

    template <typename T>
    void setParamByIndex(ElementThreadID side, std::uint32_t index, T value);

    std::unique_ptr<ElementDispatcherRegistry> m_registry;
};

} // namespace DSP
