#include "platform/KnownFolders.h"

#include "sys/os/Module.h"
#include "sys/os/UserDirs.h"

#include <codecvt>

namespace OVN::GP {

namespace {

std::string installedFolder(const char* variable, const char* underPrefix)
{
    std::string folder = sys::os::absoluteFromEnvironment(variable);
    if (!folder.empty())
        return folder;
    return sys::os::installPrefix() + underPrefix;
}

std::string lookUp(KnownFolder folder)
{
    switch (folder) {
    case KnownFolder::Documents: return sys::os::userDirectory("DOCUMENTS");
    case KnownFolder::Desktop: return sys::os::userDirectory("DESKTOP");
    case KnownFolder::Music: return sys::os::userDirectory("MUSIC");
    case KnownFolder::Pictures: return sys::os::userDirectory("PICTURES");
    case KnownFolder::Profile: return sys::os::homeDirectory();
    case KnownFolder::LocalAppData: return sys::os::dataHome();
    case KnownFolder::PublicDocuments: {
        std::string folderText = sys::os::absoluteFromEnvironment("VT_PUBLIC_DOCUMENTS_DIR");
        return folderText.empty() ? std::string("/var/lib") : folderText;
    }
    case KnownFolder::ProgramFiles: return installedFolder("VT_PROGRAM_FILES_DIR", "/lib");
    case KnownFolder::ProgramFilesCommon: return installedFolder("VT_COMMON_FILES_DIR", "/lib");
    case KnownFolder::ProgramFilesCommonX86: return installedFolder("VT_COMMON_FILES_X86_DIR", "/lib32");
    }
    return {};
}

std::filesystem::path makerFolder(KnownFolder folder) { return knownFolderPath(folder) / kMakerFolderName; }

class CodecvtCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "codecvt"; }
    std::string message(int value) const override
    {
        switch (value) {
        case std::codecvt_base::partial: return "partial character in text";
        case std::codecvt_base::error: return "invalid character in text";
        case std::codecvt_base::noconv: return "no conversion";
        default: return "unknown conversion error";
        }
    }
};

[[noreturn]] void throwConversionError(std::codecvt_base::result result)
{
    throw std::system_error(std::error_code(static_cast<int>(result), codecvtCategory()),
                            "Cannot convert text between UTF-8 and UTF-16");
}

bool isSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

} // namespace

const std::error_category& codecvtCategory()
{
    static const CodecvtCategory category;
    return category;
}

const std::codecvt<char16_t, char, std::mbstate_t>& utf8Locale()
{
    // The locale owns the facet and releases it at process exit.
    static const std::locale locale(std::locale::classic(), new std::codecvt_utf8_utf16<char16_t>);
    return std::use_facet<std::codecvt<char16_t, char, std::mbstate_t>>(locale);
}

std::string toUtf8(const std::u16string& text)
{
    if (text.empty())
        return {};
    const auto& facet = utf8Locale();
    std::string out(text.size() * 3, '\0');
    std::mbstate_t state{};
    const char16_t* next = nullptr;
    char* outNext = nullptr;
    auto result = facet.out(state, text.data(), text.data() + text.size(), next, out.data(), out.data() + out.size(),
                            outNext);
    // The facet reports success but stops before a high surrogate at the end.
    if (result != std::codecvt_base::ok || next != text.data() + text.size())
        throwConversionError(result == std::codecvt_base::ok ? std::codecvt_base::partial : result);
    out.resize(static_cast<size_t>(outNext - out.data()));
    return out;
}

std::u16string fromUtf8(const std::string& text)
{
    if (text.empty())
        return {};
    const auto& facet = utf8Locale();
    std::u16string out(text.size(), u'\0');
    std::mbstate_t state{};
    const char* next = nullptr;
    char16_t* outNext = nullptr;
    auto result = facet.in(state, text.data(), text.data() + text.size(), next, out.data(), out.data() + out.size(),
                           outNext);
    if (result != std::codecvt_base::ok || next != text.data() + text.size())
        throwConversionError(result == std::codecvt_base::ok ? std::codecvt_base::partial : result);
    out.resize(static_cast<size_t>(outNext - out.data()));
    // The facet lets UTF-8-encoded surrogates (ED A0 80 ...) through as lone units.
    for (size_t i = 0; i < out.size(); ++i) {
        char16_t unit = out[i];
        if (!isSurrogate(unit))
            continue;
        bool pair = unit <= 0xDBFF && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF;
        if (!pair)
            throwConversionError(std::codecvt_base::error);
        ++i;
    }
    return out;
}

std::string toGenericUtf8(const std::filesystem::path& path)
{
    std::string text = path.generic_string();
    fromUtf8(text); // throws when the file name is not UTF-8
    return text;
}

std::filesystem::path knownFolderPath(KnownFolder folder)
{
    std::string text = lookUp(folder);
    if (text.empty())
        throw std::filesystem::filesystem_error("Could not retrieve known folder path", std::error_code());
    return std::filesystem::path(text);
}

std::filesystem::path documentsFolder() { return knownFolderPath(KnownFolder::Documents); }
std::filesystem::path documentsMakerFolder() { return makerFolder(KnownFolder::Documents); }
std::filesystem::path publicDocumentsFolder() { return knownFolderPath(KnownFolder::PublicDocuments); }
std::filesystem::path publicDocumentsMakerFolder() { return makerFolder(KnownFolder::PublicDocuments); }
std::filesystem::path localAppDataMakerFolder() { return makerFolder(KnownFolder::LocalAppData); }
std::filesystem::path programFilesMakerFolder() { return makerFolder(KnownFolder::ProgramFiles); }
std::filesystem::path commonFilesFolder() { return knownFolderPath(KnownFolder::ProgramFilesCommon); }
std::filesystem::path commonFilesMakerFolder() { return makerFolder(KnownFolder::ProgramFilesCommon); }
std::filesystem::path commonFilesX86MakerFolder() { return makerFolder(KnownFolder::ProgramFilesCommonX86); }
std::filesystem::path desktopFolder() { return knownFolderPath(KnownFolder::Desktop); }
std::filesystem::path musicFolder() { return knownFolderPath(KnownFolder::Music); }
std::filesystem::path picturesFolder() { return knownFolderPath(KnownFolder::Pictures); }

std::filesystem::path homeFolder()
{
    std::string home = sys::os::homeDirectory();
    if (home.empty())
        throw std::filesystem::filesystem_error("Home folder cannot be inferred", std::error_code());
    return std::filesystem::path(home);
}

} // namespace OVN::GP
