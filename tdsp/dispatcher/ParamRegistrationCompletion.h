#pragma once
// Turns one pending registration into a dispatch slot and a parameter object published in the
// element parameter map, refusing an ID that is already there; plus the setter wrappers and the
// lookups by ID that registration uses. Runs on the thread that constructs the element.

#include "tdsp/dispatcher/PendingParamRegistration.h"
#include "tdsp/element/AnyElementParam.h"
#include "tdsp/element/ParamValueSource.h"
#include "tdsp/util/checked_value.h"

#include <boost/function.hpp>

#include <cstdint>
#include <optional>

namespace DSP {

class DispatchSlotList;
class ElementDispatcher;

struct ParamCompletionContext {
    ElementDispatcher* element;
    DispatchSlotList* slots;
    ElementParamMap* paramMap;
    const ElementParamInfo* info;
    checked_value<ParamValueSource>* audioChangeSource;
    checked_value<ParamValueSource>* controllerChangeSource;
};

// Each answers the new slot index, or nothing when the ID is already registered.
std::optional<std::uint32_t> completeFloatParamRegistration(const FloatParamRegistrationInfo& record,
                                                            const ParamCompletionContext& context);
std::optional<std::uint32_t> completeBoolParamRegistration(const BoolParamRegistrationInfo& record,
                                                           const ParamCompletionContext& context);
std::optional<std::uint32_t> completeEnumParamRegistration(const EnumParamRegistrationInfo& record,
                                                           const ParamCompletionContext& context);
// Picks the completion for the record's type; nothing for an unregistered index.
std::optional<std::uint32_t> completeRegistrationRecord(const PendingParamRegistration::Record& record,
                                                        const ParamCompletionContext& context);

// Wraps an element setter so that the context slot holds the change's source while it runs; a
// change the setter makes in turn keeps that source. Empty in, empty out.
template <typename T>
boost::function<void(T, ParamValueSource)> BindSetterIfNotNull(boost::function<void(T)> setter,
                                                              checked_value<ParamValueSource>* context)
{
    if (!setter)
        return {};
    return [setter = std::move(setter), context](T value, ParamValueSource source) {
        const checked_value<ParamValueSource> saved = *context;
        *context = checked_value<ParamValueSource>(source);
        struct Restore {
            checked_value<ParamValueSource>* slot;
            checked_value<ParamValueSource> saved;
            ~Restore() { *slot = saved; }
        } restore{context, saved};
        setter(value);
    };
}

// Lookups on an element's parameter map. An ID of another type raises boost::bad_get; an absent
// ID gives {1, 0} and 0.0, and raises for the bool default (the absent entry is an empty float).
value_range<float> floatParamRangeForID(const ElementDispatcher* dispatcher, const String& id);
float floatParamDefaultForID(const ElementDispatcher* dispatcher, const String& id);
bool boolParamDefaultForID(const ElementDispatcher* dispatcher, const String& id);

namespace ElementDispatcher_registerParameters_detail {

// A setter of the value alone from a setter of (element, value); an empty one raises
// boost::bad_function_call when called.
template <typename E, typename T>
boost::function<void(T)> convertLambda(E* element, boost::function<void(E*, T)> setter)
{
    return [element, setter = std::move(setter)](T value) { setter(element, value); };
}

} // namespace ElementDispatcher_registerParameters_detail

} // namespace DSP
