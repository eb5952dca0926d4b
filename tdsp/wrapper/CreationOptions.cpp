#include "tdsp/wrapper/CreationOptions.h"

#include "tdsp/util/String.h"

#include <cmath>
#include <cstdlib>
#include <locale>
#include <map>

namespace {

constexpr std::uint32_t kLastRequestableConfig = 36;

// Byte-wise lower case under the process's global locale, as the layout keys are folded.
String foldToLowerCase(const String& text)
{
    const std::locale global;
    const auto& ctype = std::use_facet<std::ctype<char>>(global);
    String folded(text);
    for (char& c : folded)
        c = ctype.tolower(c);
    return folded;
}

// Keys: the lower-case display names of ids 0 to 36 and the channel counts as decimal text.
// A later id takes a key over, so "2" names Mid-Side and "3" to "24" name the mappings.
std::map<String, DSP::ChannelConfig> buildLayoutTable()
{
    std::map<String, DSP::ChannelConfig> table;
    for (std::uint32_t id = 0; id <= kLastRequestableConfig; ++id) {
        const auto config = static_cast<DSP::ChannelConfig>(id);
        table[foldToLowerCase(DSP::GetChannelConfigName(config))] = config;
        table[String::number(DSP::GetNumChannels(config))] = config;
    }
    return table;
}

const std::map<String, DSP::ChannelConfig>& layoutTable()
{
    static const std::map<String, DSP::ChannelConfig> table = buildLayoutTable();
    return table;
}

std::optional<float> parseSampleRate(const char* option)
{
    const String text(option);
    if (text.empty())
        return std::nullopt;
    const String normalized = text.normalizeDecimalPoint();
    char* end = nullptr;
    const double value = std::strtod(normalized.c_str(), &end);
    if (end != normalized.c_str() + normalized.size())
        return std::nullopt;
    return static_cast<float>(value);
}

} // namespace

std::optional<CreationOptions> parseCreationOptions(std::int32_t numOptions, const char* const* options)
{
    if (numOptions != 2)
        return std::nullopt;
    const auto& table = layoutTable();
    const char* rateText = options != nullptr ? options[0] : nullptr;
    const char* layoutText = options != nullptr ? options[1] : nullptr;
    const std::optional<float> sampleRate = parseSampleRate(rateText);
    // Elements size their buffers from the rate: zero, negative, infinite and NaN rates would
    // turn into absurd or undefined sizes, so only a finite positive rate is handed on.
    if (!sampleRate || !std::isfinite(*sampleRate) || !(*sampleRate > 0.0f))
        return std::nullopt;
    const auto found = table.find(foldToLowerCase(String(layoutText)));
    if (found == table.end())
        return std::nullopt;
    return CreationOptions{found->second, *sampleRate};
}
