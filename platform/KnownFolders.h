#pragma once
// The folders of the user and of the installation that the system reads and writes, each as
// the system reports it or with the maker's folder "Orvanne" under it, and the strict UTF-8 /
// UTF-16 converters used for path texts. Free functions; any thread (no state but constants
// and a locale made once).
//
// Where the folders lie on Linux:
//   documents, music, pictures, desktop  the XDG user folders, as xdg-user-dir reports them
//   home (profile)                       $HOME, else the account's home folder
//   local application data               $XDG_DATA_HOME, else ~/.local/share
//   public documents                     $VT_PUBLIC_DOCUMENTS_DIR, else /var/lib
//   program files, common files          $VT_PROGRAM_FILES_DIR / $VT_COMMON_FILES_DIR, else <prefix>/lib
//   32-bit common files                  $VT_COMMON_FILES_X86_DIR, else <prefix>/lib32
// (<prefix>: the install prefix of the build; environment values count only when absolute.)
// None of the functions creates a folder or checks that it exists; callers do.

#include <cwchar>
#include <filesystem>
#include <locale>
#include <string>
#include <system_error>

namespace OVN::GP {

// The maker's folder name under the known folders.
inline constexpr const char* kMakerFolderName = "Orvanne";

enum class KnownFolder {
    Documents,
    PublicDocuments,
    LocalAppData,
    ProgramFiles,
    ProgramFilesCommon,
    ProgramFilesCommonX86,
    Desktop,
    Music,
    Pictures,
    Profile,
};

// Throws std::filesystem::filesystem_error "Could not retrieve known folder path" when the
// folder cannot be told (no home folder, for example).
std::filesystem::path knownFolderPath(KnownFolder folder);

std::filesystem::path documentsFolder();
std::filesystem::path documentsMakerFolder();
std::filesystem::path publicDocumentsFolder();
std::filesystem::path publicDocumentsMakerFolder();
std::filesystem::path localAppDataMakerFolder();
std::filesystem::path programFilesMakerFolder();
std::filesystem::path commonFilesFolder();
std::filesystem::path commonFilesMakerFolder();
std::filesystem::path commonFilesX86MakerFolder();
std::filesystem::path desktopFolder();
std::filesystem::path musicFolder();
std::filesystem::path picturesFolder();
// Throws std::filesystem::filesystem_error "Home folder cannot be inferred" when neither
// $HOME nor the account names one.
std::filesystem::path homeFolder();

// Whole-text conversions; empty in, empty out. Unlike the lenient converters of
// TextConversion.h they throw std::system_error of codecvtCategory() on malformed input
// (a broken UTF-8 sequence, an encoded surrogate, a lone or cut surrogate pair).
std::string toUtf8(const std::u16string& text);
std::u16string fromUtf8(const std::string& text);
// The path's text in generic form (the separator is "/"), checked to be UTF-8. A backslash is
// an ordinary character in a file name here and is kept.
std::string toGenericUtf8(const std::filesystem::path& path);

// The UTF-8 / UTF-16 conversion facet (up to U+10FFFF, no byte-order mark handling).
const std::codecvt<char16_t, char, std::mbstate_t>& utf8Locale();
const std::error_category& codecvtCategory();

} // namespace OVN::GP
