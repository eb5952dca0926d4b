#include "app/contentcodes/ContentCodes.h"

namespace OVN::VLTR::APP {

namespace {

struct ContentCodeEntry {
    uint32_t code;
    std::string_view name;
};

// Factory content, the user's presets, then the editions, bundles and add-on packs of the
// product family.
constexpr ContentCodeEntry kContentCodes[] = {
    {kFactoryContentCode, "Factory"},
    {kUserContentCode, "User"},
    {contentCode("vt7s"), "Vellatone 7 Standard"},
    {contentCode("vt7p"), "Vellatone 7 Pro"},
    {contentCode("vt7x"), "Vellatone 7 Max"},
    {contentCode("vtcb"), "Vellatone Complete Bundle"},
    {contentCode("vtsb"), "Vellatone Studio Bundle"},
    {contentCode("apvn"), "Vintage Amp Pack"},
    {contentCode("apmd"), "Modern Amp Pack"},
    {contentCode("apbs"), "Bass Amp Pack"},
    {contentCode("sfdy"), "Studio Dynamics Pack"},
    {contentCode("sfrv"), "Studio Reverb Pack"},
    {contentCode("sfdl"), "Studio Delay Pack"},
    {contentCode("sfmd"), "Studio Modulation Pack"},
};

} // namespace

std::string contentCodeName(uint32_t code)
{
    for (const ContentCodeEntry& entry : kContentCodes) {
        if (entry.code == code)
            return std::string(entry.name);
    }
    return {};
}

uint32_t contentCodeOfName(std::string_view name)
{
    for (const ContentCodeEntry& entry : kContentCodes) {
        if (entry.name == name)
            return entry.code;
    }
    return 0;
}

} // namespace OVN::VLTR::APP
