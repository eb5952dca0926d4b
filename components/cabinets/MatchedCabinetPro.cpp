#include "components/cabinets/MatchedCabinetPro.h"

#include "components/amps/AmpXmlSearch.h"
#include "components/cabinets/MatchedCabinetProAU.h"
#include "components/cabinets/MatchedCabinetProFiles.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/parameters/ParameterBase.h"
#include "platform/xml/XmlValues.h"

#include <string>

namespace OVN::VLTR::COMP {

ComponentAudioBase* MatchedCabinetPro::createAudio()
{
    return new MatchedCabinetProAU();
}

void MatchedCabinetPro::setStereo(bool on)
{
    if (ParameterBase* stereo = hasAudio() ? audio()->findParameter("st") : nullptr)
        stereo->setValue(on);
}

bool MatchedCabinetPro::isStereo() const
{
    bool on = false;
    if (ParameterBase* stereo = hasAudio() ? audio()->findParameter("st") : nullptr)
        stereo->getValue(on);
    return on;
}

std::set<int32_t> MatchedCabinetPro::offeredCabinets()
{
    std::set<int32_t> cabinets;
    for (int32_t i = 0; i < MatchedCabinetProFiles::kCabinetCount; ++i)
        cabinets.insert(i);
    return cabinets;
}

int32_t readCabinetValueInt(OVN::XML::Node component)
{
    OVN::XML::Node node = findElementDepthFirst(component, [](const OVN::XML::Node& element) {
        std::string name;
        return element.getAttribute("name", name) && name == "Cabinet";
    });
    std::string value;
    if (node.isNull() || !node.getAttribute("value", value))
        return MatchedCabinetPro::kStoredCabinetFallback;
    return OVN::XML::toInt(value);
}

} // namespace OVN::VLTR::COMP
