#pragma once
// Depth-first (pre-order) search for an element: the start element, its descendants, then
// its following siblings and their descendants, the first element the predicate accepts.
// Walks without recursion, so a deep or wide stored document cannot exhaust the stack.
// Thread of the document (user interface).

#include "platform/xml/Node.h"

#include <functional>
#include <string>

namespace OVN::VLTR::COMP {

// A null node when no element matches.
OVN::XML::Node findElementDepthFirst(OVN::XML::Node start, const std::function<bool(const OVN::XML::Node&)>& accepts);

// The predicate of the legacy-voicing rule: the element's "id" attribute (empty when
// absent) equals the short id.
inline std::function<bool(const OVN::XML::Node&)> hasIdAttribute(std::string shortId)
{
    return [id = std::move(shortId)](const OVN::XML::Node& element) {
        std::string value;
        element.getAttribute("id", value);
        return value == id;
    };
}

} // namespace OVN::VLTR::COMP
