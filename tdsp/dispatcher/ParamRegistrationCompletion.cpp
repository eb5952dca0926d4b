#include "tdsp/dispatcher/ParamRegistrationCompletion.h"

#include "tdsp/dispatcher/DispatchSlotList.h"
#include "tdsp/dispatcher/ElementDispatcher.h"
#include "tdsp/dispatcher/ElementDispatcherParam.h"
#include "tdsp/dispatcher/ElementDispatcherParamEnum.h"
#include "tdsp/dispatcher/ElementHost.h"

#include <iostream>

namespace DSP {

namespace {

// A refused duplicate is a programming error of the element; debug builds say so.
void reportDuplicate([[maybe_unused]] const String& id)
{
#ifndef NDEBUG
    std::cerr << String("Parameter \"%1\" has already been registered").arg(id) << '\n';
#endif
}

template <typename T, typename Record, typename MakeHandle>
std::optional<std::uint32_t> completeTyped(const Record& record, value_range<T> range,
                                           const ParamCompletionContext& context, MakeHandle makeHandle)
{
    if (context.paramMap->count(record.id) != 0) {
        reportDuplicate(record.id);
        return std::nullopt;
    }
    ParamStorageRef<T> storage = record.storage;
    storage.exchange(record.defaultValue);
    auto controllerSetter = BindSetterIfNotNull<T>(record.controllerSetter, context.controllerChangeSource);
    auto audioSetter = BindSetterIfNotNull<T>(record.audioSetter, context.audioChangeSource);
    const std::uint32_t index = context.slots->append<T>(storage, range, std::move(audioSetter), std::move(controllerSetter));
    ElementDispatcher* element = context.element;
    context.slots->setChangeNotification<T>(index, [element, id = record.id](T) {
        element->GetHost()->OnParamChanged(element, id);
    });
    (*context.paramMap)[record.id] = makeHandle(index);
    return index;
}

} // namespace

std::optional<std::uint32_t> completeFloatParamRegistration(const FloatParamRegistrationInfo& record,
                                                            const ParamCompletionContext& context)
{
    return completeTyped<float>(record, record.range, context, [&](std::uint32_t index) {
        return AnyElementParam(ElementParam<float>(std::make_shared<ElementDispatcherParam<float>>(
            record.id, context.element, context.slots, index, record.range, record.defaultValue, *context.info)));
    });
}

std::optional<std::uint32_t> completeBoolParamRegistration(const BoolParamRegistrationInfo& record,
                                                           const ParamCompletionContext& context)
{
    const value_range<bool> range(false, true);
    return completeTyped<bool>(record, range, context, [&](std::uint32_t index) {
        return AnyElementParam(ElementParam<bool>(std::make_shared<ElementDispatcherParam<bool>>(
            record.id, context.element, context.slots, index, range, record.defaultValue, *context.info)));
    });
}

std::optional<std::uint32_t> completeEnumParamRegistration(const EnumParamRegistrationInfo& record,
                                                           const ParamCompletionContext& context)
{
    return completeTyped<unsigned int>(record, record.range, context, [&](std::uint32_t index) {
        return AnyElementParam(ElementParamEnum(std::make_shared<ElementDispatcherParamEnum>(
            record.id, context.element, context.slots, index, record.range, record.defaultValue, *context.info,
            record.valueTexts)));
    });
}

std::optional<std::uint32_t> completeRegistrationRecord(const PendingParamRegistration::Record& record,
                                                        const ParamCompletionContext& context)
{
    struct Visitor : boost::static_visitor<std::optional<std::uint32_t>> {
        const ParamCompletionContext& context;
        explicit Visitor(const ParamCompletionContext& c) : context(c) {}
        std::optional<std::uint32_t> operator()(const boost::blank&) const { return std::nullopt; }
        std::optional<std::uint32_t> operator()(const FloatParamRegistrationInfo& r) const
        {
            return completeFloatParamRegistration(r, context);
        }
        std::optional<std::uint32_t> operator()(const BoolParamRegistrationInfo& r) const
        {
            return completeBoolParamRegistration(r, context);
        }
        std::optional<std::uint32_t> operator()(const EnumParamRegistrationInfo& r) const
        {
            return completeEnumParamRegistration(r, context);
        }
    };
    return boost::apply_visitor(Visitor(context), record);
}

namespace {

// The map's entry for the ID; an absent ID gives an empty float entry.
AnyElementParam entryFor(const ElementDispatcher* dispatcher, const String& id)
{
    const ElementParamMap& map = dispatcher->GetParamMap();
    const auto it = map.find(id);
    return it != map.end() ? it->second : AnyElementParam();
}

} // namespace

value_range<float> floatParamRangeForID(const ElementDispatcher* dispatcher, const String& id)
{
    const AnyElementParam entry = entryFor(dispatcher, id);
    return boost::get<ElementParam<float>>(entry).GetRange();
}

float floatParamDefaultForID(const ElementDispatcher* dispatcher, const String& id)
{
    const AnyElementParam entry = entryFor(dispatcher, id);
    return boost::get<ElementParam<float>>(entry).GetDefaultValue();
}

bool boolParamDefaultForID(const ElementDispatcher* dispatcher, const String& id)
{
    const AnyElementParam entry = entryFor(dispatcher, id);
    return boost::get<ElementParam<bool>>(entry).GetDefaultValue();
}

} // namespace DSP
