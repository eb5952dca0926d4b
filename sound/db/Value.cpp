#include "sound/db/Value.h"

namespace OVN::DB {

int32_t Value::integer() const
{
    const auto* number = std::get_if<int32_t>(&m_value);
    return number ? *number : 0;
}

const std::string& Value::text() const
{
    static const std::string empty;
    const auto* text = std::get_if<std::string>(&m_value);
    return text ? *text : empty;
}

const StringList& Value::textList() const
{
    static const StringList empty;
    const auto* list = std::get_if<StringList>(&m_value);
    return list ? *list : empty;
}

DateTime Value::dateTime() const
{
    const auto* time = std::get_if<DateTime>(&m_value);
    return time ? *time : DateTime{};
}

} // namespace OVN::DB
