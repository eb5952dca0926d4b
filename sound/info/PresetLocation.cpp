#include "sound/info/PresetLocation.h"

#include "sound/db/Items.h"
#include "sound/db/PresetKeyNames.h"
#include "sound/info/OrderingKey.h"
#include "sound/info/SoundTypeNames.h"

namespace OVN::PM::MGR {

namespace {

constexpr size_t kSchemeLength = 5; // "RP://" and "CP://"

} // namespace

PresetLocation::PresetLocation(const std::string& text)
{
    if (!text.empty())
        parse(text);
}

const std::string& PresetLocation::schemeText(int kind)
{
    static const std::string rackPresets = kRackPresetScheme;
    static const std::string componentPresets = kComponentPresetScheme;
    static const std::string invalid = "INVALID";
    if (kind == kRackPresets)
        return rackPresets;
    if (kind == kComponentPresets)
        return componentPresets;
    return invalid;
}

int PresetLocation::schemeKindOf(const std::string& scheme)
{
    if (scheme == schemeText(kRackPresets))
        return kRackPresets;
    if (scheme == schemeText(kComponentPresets))
        return kComponentPresets;
    return kInvalid;
}

void PresetLocation::clear()
{
    for (std::string& text : m_texts)
        text.clear();
    m_depth = 0;
}

uint32_t PresetLocation::parse(const std::string& text)
{
    const std::string head = text.substr(0, kSchemeLength);
    if (head == schemeText(kRackPresets))
        return parseWithScheme(text, kRackPresets);
    if (head == schemeText(kComponentPresets))
        return parseWithScheme(text, kComponentPresets);
    clear();
    return 0;
}

uint32_t PresetLocation::parseWithScheme(const std::string& text, int kind)
{
    clear();
    const std::string& scheme = schemeText(kind);
    if (text.compare(0, scheme.size(), scheme) != 0)
        return 0;
    m_texts[0] = scheme;
    const std::string rest = text.substr(scheme.size());
    if (rest.empty())
        return 0;

    const size_t first = rest.find(kLocationSeparator);
    if (first == std::string::npos) {
        m_texts[1] = rest;
        m_depth = 1;
        return m_depth;
    }
    m_texts[1] = rest.substr(0, first);
    m_depth = 1;
    const size_t second = rest.find(kLocationSeparator, first + 1);
    if (second == std::string::npos) {
        m_texts[2] = rest.substr(first + 1);
        m_depth = 2;
        return m_depth;
    }
    m_texts[2] = rest.substr(first + 1, second - first - 1);
    // Anything after a third separator is not part of the location.
    const size_t third = rest.find(kLocationSeparator, second + 1);
    m_texts[3] = third == std::string::npos ? rest.substr(second + 1)
                                            : rest.substr(second + 1, third - second - 1);
    m_depth = 3;
    return m_depth;
}

std::string PresetLocation::toString(int upTo, bool withScheme) const
{
    const int level = upTo == -1 ? static_cast<int>(m_depth) : upTo;
    if (level < 1 || level > 3)
        return {};
    std::string result = withScheme ? m_texts[0] : std::string();
    result += m_texts[1];
    for (int index = 2; index <= level; ++index) {
        result += kLocationSeparator;
        result += m_texts[static_cast<size_t>(index)];
    }
    return result;
}

std::string PresetLocation::selectedPart() const
{
    return m_texts[m_depth];
}

bool PresetLocation::operator==(const PresetLocation& other) const
{
    return m_depth == other.m_depth && m_texts == other.m_texts;
}

bool PresetLocation::isPositionTaken(int32_t position) const
{
    const OVN::DB::ValueList values = OVN::DB::getPropertyValues(orderingKey(toString(-1, true)));
    for (const OVN::DB::Value& value : values) {
        if (value.tag() == OVN::DB::Value::Integer && value.integer() == position)
            return true;
    }
    return false;
}

std::string joinLocationParts(const std::string& first, const std::string& second)
{
    return first + kLocationSeparator + second;
}

std::string joinLocationParts(const std::string& first, const std::string& second,
                              const std::string& third)
{
    return first + kLocationSeparator + second + kLocationSeparator + third;
}

const std::string& effectCategoryText()
{
    static const std::string& text = []() -> const std::string& {
        static const std::string fallback = "Effect";
        const std::set<std::string>& names = soundTypeNames();
        const auto found = names.find(fallback);
        return found != names.end() ? *found : fallback;
    }();
    return text;
}

} // namespace OVN::PM::MGR
