#include "sound/container/legacy/LegacyTagVocabulary.h"

namespace OVN::SOUND {

const std::string LegacyTagVocabulary::kInstrumentDeviceType = "Instrument";
const std::string LegacyTagVocabulary::kSynth = "Synth";
const std::string LegacyTagVocabulary::kLead = "Lead";
const std::string LegacyTagVocabulary::kPad = "Pad";
const std::string LegacyTagVocabulary::kSynthLead = "Synth Lead";
const std::string LegacyTagVocabulary::kSynthPad = "Synth Pad";
const std::string LegacyTagVocabulary::kSynthMisc = "Synth Misc";

// Constructed in this order, empty, before any code of the module runs.
LegacyTagVocabulary::TextSet LegacyTagVocabulary::s_instrumentInstruments;
LegacyTagVocabulary::TextSet LegacyTagVocabulary::s_effectInstruments;
LegacyTagVocabulary::TextSet LegacyTagVocabulary::s_instrumentTypes;
LegacyTagVocabulary::TextSet LegacyTagVocabulary::s_effectTypes;
LegacyTagVocabulary::TextSet LegacyTagVocabulary::s_instrumentTimbres;
LegacyTagVocabulary::TextSet LegacyTagVocabulary::s_effectTimbres;
LegacyTagVocabulary::TextSet LegacyTagVocabulary::s_instrumentArticulations;
LegacyTagVocabulary::TextSet LegacyTagVocabulary::s_effectArticulations;
LegacyTagVocabulary::TextSet LegacyTagVocabulary::s_genres;

const std::string LegacyTagVocabulary::kName = "Name";
const std::string LegacyTagVocabulary::kUrl = "URL";
const std::string LegacyTagVocabulary::kVendor = "Vendor";
const std::string LegacyTagVocabulary::kAuthor = "Author";
const std::string LegacyTagVocabulary::kComment = "Comment";
const std::string LegacyTagVocabulary::kBank = "Bank";
const std::string LegacyTagVocabulary::kComponents = "Components";
const std::string LegacyTagVocabulary::kExternalComponents = "External Components";
const std::string LegacyTagVocabulary::kColor = "Color";
const std::string LegacyTagVocabulary::kDateModified = "Date Modified";
const std::string LegacyTagVocabulary::kRating = "Rating";
const std::string LegacyTagVocabulary::kInputs = "Inputs";
const std::string LegacyTagVocabulary::kOutputs = "Outputs";
const std::string LegacyTagVocabulary::kUseCount = "Use Count";
const std::string LegacyTagVocabulary::kFlag = "Flag";
const std::string LegacyTagVocabulary::kAttributised = "Attributised";

LegacyTagVocabulary::TextSet& LegacyTagVocabulary::categorySet(bool instrumentDocument, Category category)
{
    switch (category) {
    case Category::Instrument: return instrumentDocument ? s_instrumentInstruments : s_effectInstruments;
    case Category::Type: return instrumentDocument ? s_instrumentTypes : s_effectTypes;
    case Category::Timbre: return instrumentDocument ? s_instrumentTimbres : s_effectTimbres;
    case Category::Articulation: return instrumentDocument ? s_instrumentArticulations : s_effectArticulations;
    case Category::Genre: break;
    }
    return s_genres;
}

bool LegacyTagVocabulary::isInstrumentDocument(const std::string* deviceType)
{
    return !deviceType || *deviceType == kInstrumentDeviceType;
}

bool LegacyTagVocabulary::acceptsValue(const TextSet& set, const std::string& value)
{
    return !value.empty() && set.count(value) != 0;
}

void LegacyTagVocabulary::mergeSynthTags(TextSet& attributes)
{
    if (attributes.erase(kSynth) == 0)
        return;
    if (attributes.erase(kLead) != 0)
        attributes.insert(kSynthLead);
    else if (attributes.erase(kPad) != 0)
        attributes.insert(kSynthPad);
    else
        attributes.insert(kSynthMisc);
}

} // namespace OVN::SOUND
