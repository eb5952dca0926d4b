#include "platform/xml/detail/XmlText.h"

#include <boost/locale/encoding_utf.hpp>

#include <cstring>

namespace OVN::XML::detail {

namespace conv = boost::locale::conv;

std::u16string toXmlText(const char* utf8)
{
    if (utf8 == nullptr)
        return {};
    return conv::utf_to_utf<char16_t>(utf8, utf8 + std::strlen(utf8), conv::skip);
}

std::u16string toXmlText(const std::string& utf8)
{
    return conv::utf_to_utf<char16_t>(utf8.data(), utf8.data() + utf8.size(), conv::skip);
}

std::string fromXmlText(const XMLCh* text)
{
    if (text == nullptr)
        return {};
    const auto* units = reinterpret_cast<const char16_t*>(text);
    size_t length = 0;
    while (units[length] != 0)
        ++length;
    return conv::utf_to_utf<char>(units, units + length, conv::skip);
}

} // namespace OVN::XML::detail
