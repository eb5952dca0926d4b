#include "components/amps/AmpXmlSearch.h"

namespace OVN::VLTR::COMP {

OVN::XML::Node findElementDepthFirst(OVN::XML::Node start, const std::function<bool(const OVN::XML::Node&)>& accepts)
{
    if (start.isNull())
        return {};
    OVN::XML::Node node = start;
    // How far below the start's level the walk is; the walk ends when the start's level has
    // no further sibling.
    int depth = 0;
    for (;;) {
        if (accepts(node))
            return node;
        if (OVN::XML::Node child = node; child.toFirstChildElement()) {
            node = child;
            ++depth;
            continue;
        }
        for (;;) {
            if (OVN::XML::Node sibling = node; sibling.toNextElement()) {
                node = sibling;
                break;
            }
            if (depth == 0 || !node.toParent())
                return {};
            --depth;
        }
    }
}

} // namespace OVN::VLTR::COMP
