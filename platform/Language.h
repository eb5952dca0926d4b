#pragma once
// The language of the process's user-visible texts: a three-letter code ("DEU", "ENG", ...)
// set once at start-up, before any message catalog is built, and read by the catalogs.

#include <cstdint>

namespace OVN::GP {

// Copies at most 15 characters of code. A null or empty code takes the user's default
// language from the locale.
void setLanguage(const char* code);
// The code set by setLanguage; empty until then.
const char* languageCode();

// The code for a Windows language id (only its primary language, the low 10 bits, counts):
// German, Spanish, French, Italian and Japanese have their own codes, all else is "ENG".
const char* languageCodeForLangId(uint16_t langId);
// The Windows language id of the user's locale (LC_ALL, LC_MESSAGES, LANG; English when
// none names a language).
uint16_t userDefaultLangId();

} // namespace OVN::GP
