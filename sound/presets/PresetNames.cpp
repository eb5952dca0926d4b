#include "sound/presets/PresetNames.h"

#include "sound/info/VTSoundInfo.h"

namespace OVN::PM::MGR {

const std::string& legacyProductName()
{
    return PRS::legacyProductText();
}

bool isSpecialCollectionName(const std::string& text)
{
    return text == "curated" || text == "UserSpace";
}

bool isPlainFileName(const std::string& name)
{
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace OVN::PM::MGR
