#include "engine/tools/LookupHelpers.h"

#include "engine/comp/Component.h"
#include "engine/database/ComponentContainer.h"
#include "platform/KnownFolders.h"

#include <climits>

namespace OVN::VLTR::DB {

namespace {

void numberUnits(const ComponentContainer& container, ComponentPositionMap& positions, int32_t& counter)
{
    for (OVN::VLTR::COMP::Component* unit = container.first(); unit != nullptr; unit = unit->next()) {
        positions.emplace(unit, counter++);
        if (const auto* inner = dynamic_cast<const ComponentContainer*>(unit))
            numberUnits(*inner, positions, counter);
    }
}

} // namespace

ComponentPositionMap componentPositions(const ComponentContainer& container)
{
    ComponentPositionMap positions;
    int32_t counter = 0;
    numberUnits(container, positions, counter);
    return positions;
}

bool isBeforeInPositions(const ComponentPositionMap& positions, const OVN::VLTR::COMP::Component* a,
                         const OVN::VLTR::COMP::Component* b)
{
    const auto at = [&positions](const OVN::VLTR::COMP::Component* unit) {
        const auto it = positions.find(unit);
        return it != positions.end() ? int64_t(it->second) : int64_t(INT32_MAX) + 1;
    };
    return at(a) < at(b);
}

} // namespace OVN::VLTR::DB

namespace OVN::GP::XML {

bool findChildElement(const char* name, OVN::XML::Node parent, OVN::XML::Node& found)
{
    OVN::XML::Node child = parent;
    if (!child.toFirstChildElement())
        return false;
    do {
        if (child.hasName(name)) {
            found = child;
            return true;
        }
    } while (child.toNextElement());
    return false;
}

bool findDescendantElement(OVN::XML::Node start, const char* name, OVN::XML::Node& found)
{
    if (start.isNull())
        return false;
    OVN::XML::Node current = start;
    size_t depth = 0; // levels below start's level
    for (;;) {
        if (current.hasName(name)) {
            found = current;
            return true;
        }
        OVN::XML::Node child = current;
        if (child.toFirstChildElement()) {
            current = child;
            ++depth;
            continue;
        }
        // Subtree done: the next sibling, climbing back while a level has none; at start's
        // own level the search ends.
        for (;;) {
            OVN::XML::Node sibling = current;
            if (sibling.toNextElement()) {
                current = sibling;
                break;
            }
            if (depth == 0)
                return false;
            current.toParent();
            --depth;
        }
    }
}

} // namespace OVN::GP::XML

namespace OVN::GP {

std::u16string utf8ToPath(const std::string& text)
{
    std::u16string path = fromUtf8(text);
    if (!path.empty() && (path.back() == u'\\' || path.back() == u'/'))
        path.pop_back();
    return path;
}

uint32_t packFirstTwoWideChars(const std::string& text)
{
    const std::u16string wide = fromUtf8(text);
    if (wide.empty())
        return 0;
    const uint32_t second = wide.size() > 1 ? wide[1] : 0;
    return uint32_t(wide[0]) << 16 | second;
}

} // namespace OVN::GP
