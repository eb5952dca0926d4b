#include "tdsp/wrapper/AnyElementParamVisitors.h"

namespace DSP::AnyElementParamVisitors {

namespace {

// Every read and write of the object interface goes through source 0.
constexpr ElementThreadID kSide = ElementThreadID::Audio;
const ParamValueSource kSource{};

template <typename Handle>
const Handle* as(const AnyElementParam& param)
{
    return boost::get<Handle>(&param);
}

template <typename T>
bool setTyped(const AnyElementParam& param, const T& value)
{
    using Handle = std::conditional_t<std::is_same_v<T, unsigned int>, ElementParamEnum, ElementParam<T>>;
    const Handle* handle = as<Handle>(param);
    if (!handle)
        return false;
    handle->SetValue(kSide, value, kSource);
    return true;
}

} // namespace

std::uint32_t interfaceTypeCode(const AnyElementParam& param)
{
    switch (param.which()) {
    case kBoolParam:
        return 0;
    case kEnumParam:
        return 2;
    default:
        return 1;
    }
}

std::optional<bool> getBoolDefault(const AnyElementParam& param)
{
    const auto* p = as<ElementParam<bool>>(param);
    return p ? std::optional<bool>(p->GetDefaultValue()) : std::nullopt;
}

std::optional<float> getFloatDefault(const AnyElementParam& param)
{
    const auto* p = as<ElementParam<float>>(param);
    return p ? std::optional<float>(p->GetDefaultValue()) : std::nullopt;
}

std::optional<float> getFloatMin(const AnyElementParam& param)
{
    const auto* p = as<ElementParam<float>>(param);
    return p ? std::optional<float>(p->GetRange().minimum) : std::nullopt;
}

std::optional<float> getFloatMax(const AnyElementParam& param)
{
    const auto* p = as<ElementParam<float>>(param);
    return p ? std::optional<float>(p->GetRange().maximum) : std::nullopt;
}

std::optional<unsigned int> getEnumDefault(const AnyElementParam& param)
{
    const auto* p = as<ElementParamEnum>(param);
    return p ? std::optional<unsigned int>(p->GetDefaultValue()) : std::nullopt;
}

std::optional<unsigned int> getEnumMin(const AnyElementParam& param)
{
    const auto* p = as<ElementParamEnum>(param);
    return p ? std::optional<unsigned int>(p->GetRange().minimum) : std::nullopt;
}

std::optional<unsigned int> getEnumMax(const AnyElementParam& param)
{
    const auto* p = as<ElementParamEnum>(param);
    return p ? std::optional<unsigned int>(p->GetRange().maximum) : std::nullopt;
}

bool setFloat(const AnyElementParam& param, float value) { return setTyped(param, value); }
bool setBool(const AnyElementParam& param, bool value) { return setTyped(param, value); }
bool setEnum(const AnyElementParam& param, unsigned int value) { return setTyped(param, value); }

std::optional<String> getEnumValueText(const AnyElementParam& param, unsigned int value)
{
    const auto* p = as<ElementParamEnum>(param);
    return p ? std::optional<String>(p->GetValueText(value)) : std::nullopt;
}

} // namespace DSP::AnyElementParamVisitors
