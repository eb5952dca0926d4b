#pragma once
// Small shared look-ups without state: the rack order of a container's units, element search
// in the XML layer, a UTF-8 folder text as a UTF-16 path text and two characters packed into
// one number. Free functions; any thread that owns the objects it passes in.

#include "platform/xml/Node.h"

#include <cstdint>
#include <map>
#include <string>

namespace OVN::VLTR::COMP {
class Component;
}

namespace OVN::VLTR::DB {

class ComponentContainer;

using ComponentPositionMap = std::map<const OVN::VLTR::COMP::Component*, int32_t>;

// Every unit of the container, depth first (a container unit, then its contents, then its
// next sibling), numbered from 0 in visiting order; a unit met twice keeps its first number.
ComponentPositionMap componentPositions(const ComponentContainer& container);

// The list-sort ordering of units by rack order: a's number is lower than b's. Both are
// expected in the map; a missing unit sorts after every present one.
bool isBeforeInPositions(const ComponentPositionMap& positions, const OVN::VLTR::COMP::Component* a,
                         const OVN::VLTR::COMP::Component* b);

} // namespace OVN::VLTR::DB

namespace OVN::GP::XML {

// The first child element of parent whose tag name equals name byte for byte.
bool findChildElement(const char* name, OVN::XML::Node parent, OVN::XML::Node& found);

// Depth first from start: start itself, then its descendants, then its following siblings
// and their subtrees (never the elements above start). Iterative, so deep or wide documents
// cannot exhaust the stack.
bool findDescendantElement(OVN::XML::Node start, const char* name, OVN::XML::Node& found);

} // namespace OVN::GP::XML

namespace OVN::GP {

// The text as UTF-16 without one trailing "\" or "/". Throws std::system_error on malformed
// UTF-8 (see fromUtf8).
std::u16string utf8ToPath(const std::string& text);

// (first UTF-16 unit << 16) | second unit; 0 for an empty text, and a one-character text
// leaves the low half 0. Throws std::system_error on malformed UTF-8.
uint32_t packFirstTwoWideChars(const std::string& text);

} // namespace OVN::GP
