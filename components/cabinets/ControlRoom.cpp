#include "components/cabinets/ControlRoom.h"

#include "components/amps/AmpXmlSearch.h"
#include "components/cabinets/ControlRoomAU.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace OVN::VLTR::COMP {

ControlRoom::ControlRoom()
{
    setViewMode(kBigView);
}

ComponentAudioBase* ControlRoom::createAudio()
{
    return new ControlRoomAU();
}

int64_t ControlRoom::readSetup(OVN::XML::Node component)
{
    auto isSetup = [](const OVN::XML::Node& element) {
        std::string name;
        return element.getAttribute("name", name) && name == "Setup";
    };
    OVN::XML::Node found;
    if (!component.isNull() && isSetup(component)) {
        found = component;
    } else {
        // The walk starts at the first child, so that it never leaves the component.
        OVN::XML::Node first = component;
        if (!component.isNull() && first.toFirstChildElement())
            found = findElementDepthFirst(first, isSetup);
    }
    std::string value;
    if (found.isNull() || !found.getAttribute("value", value))
        return -1;
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0])))
        return 0;
    const unsigned long long id = std::strtoull(value.c_str(), nullptr, 10);
    return static_cast<int64_t>(id > 0xFFFFFFFFull ? 0xFFFFFFFFull : id);
}

} // namespace OVN::VLTR::COMP
