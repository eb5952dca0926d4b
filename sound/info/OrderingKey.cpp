#include "sound/info/OrderingKey.h"

#include "sound/db/Items.h"
#include "sound/db/PresetKeyNames.h"

namespace OVN::PM::MGR {

namespace {

// Index of the scheme's colon in "RP://..." and "CP://...".
constexpr size_t kSchemeColon = 2;

std::string withThirdCharacter(std::string text, char replacement)
{
    if (text.size() > kSchemeColon)
        text[kSchemeColon] = replacement;
    return text;
}

} // namespace

std::string locationKeyText(const std::string& locationText)
{
    return withThirdCharacter(locationText, '.');
}

std::string locationTextOfKey(const std::string& keyText)
{
    return withThirdCharacter(keyText, ':');
}

int32_t orderingKey(const std::string& locationText)
{
    return OVN::DB::findPropertyKey(kPresetOrderingKey + locationKeyText(locationText));
}

} // namespace OVN::PM::MGR
