#include "platform/Language.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace OVN::GP {

namespace {

constexpr size_t kLanguageCodeCapacity = 16;

char g_languageCode[kLanguageCodeCapacity] = {};

constexpr uint16_t kPrimaryLanguageMask = 0x3FF;
constexpr uint16_t kSublangDefault = 0x0400;

constexpr uint16_t kLangGerman = 0x07;
constexpr uint16_t kLangEnglish = 0x09;
constexpr uint16_t kLangSpanish = 0x0A;
constexpr uint16_t kLangFrench = 0x0C;
constexpr uint16_t kLangItalian = 0x10;
constexpr uint16_t kLangJapanese = 0x11;

struct LocaleLanguage {
    std::string_view iso639;
    uint16_t primary;
};

// Only languages with a code of their own need a distinct id; the rest read as English.
constexpr LocaleLanguage kLocaleLanguages[] = {
    {"de", kLangGerman},  {"en", kLangEnglish}, {"es", kLangSpanish},
    {"fr", kLangFrench},  {"it", kLangItalian}, {"ja", kLangJapanese},
};

// The first locale variable that is set, as POSIX ranks them for messages.
std::string_view messagesLocale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return {};
}

} // namespace

const char* languageCodeForLangId(uint16_t langId)
{
    switch (langId & kPrimaryLanguageMask) {
    case kLangGerman: return "DEU";
    case kLangSpanish: return "SPA";
    case kLangFrench: return "FRA";
    case kLangItalian: return "ITA";
    case kLangJapanese: return "JPN";
    default: return "ENG";
    }
}

uint16_t userDefaultLangId()
{
    // "de_DE.UTF-8@euro" -> "de"
    std::string_view locale = messagesLocale();
    locale = locale.substr(0, locale.find_first_of("_.@"));
    for (const LocaleLanguage& language : kLocaleLanguages) {
        if (locale == language.iso639)
            return kSublangDefault | language.primary;
    }
    return kSublangDefault | kLangEnglish;
}

void setLanguage(const char* code)
{
    if (code == nullptr || code[0] == '\0')
        code = languageCodeForLangId(userDefaultLangId());
    const size_t length = strnlen(code, kLanguageCodeCapacity - 1);
    std::memcpy(g_languageCode, code, length);
    g_languageCode[length] = '\0';
}

const char* languageCode()
{
    return g_languageCode;
}

} // namespace OVN::GP
