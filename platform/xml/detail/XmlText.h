#pragma once
// UTF-8 <-> XMLCh (UTF-16) for the XML layer's sources only; includes the XML library's
// headers, so nothing outside platform/xml/ includes it. Any thread.
//
// Invalid sequences are dropped, never reported: names and values come from outside data.

#include <xercesc/util/XercesDefs.hpp>

#include <string>

namespace OVN::XML::detail {

static_assert(sizeof(XMLCh) == sizeof(char16_t), "XMLCh must be a UTF-16 code unit");

std::u16string toXmlText(const char* utf8);
std::u16string toXmlText(const std::string& utf8);
std::string fromXmlText(const XMLCh* text);

inline const XMLCh* xmlChars(const std::u16string& text)
{
    return reinterpret_cast<const XMLCh*>(text.c_str());
}

} // namespace OVN::XML::detail
