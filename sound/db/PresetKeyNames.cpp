#include "sound/db/PresetKeyNames.h"

#include <pugixml.hpp>

namespace OVN::PM::MGR {

bool userFileHasLevelSets(const std::string& path, const std::vector<std::string>& keys)
{
    pugi::xml_document document;
    if (!document.load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto))
        return false;
    for (const auto& key : keys) {
        bool found = false;
        // Depth-first, in document order.
        pugi::xml_node node = document.first_child();
        while (node && !found) {
            if (pugi::xml_attribute name = node.attribute("name"); name && key == name.value())
                found = true;
            else if (node.first_child())
                node = node.first_child();
            else {
                while (node && !node.next_sibling())
                    node = node.parent();
                if (node)
                    node = node.next_sibling();
            }
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace OVN::PM::MGR
