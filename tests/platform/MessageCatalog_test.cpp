// Message catalogs: MO images made by msgfmt in both byte orders, read from memory and from
// the test program's own "LOCA" resources; the caches; the language code.

#include "platform/Language.h"
#include "platform/MessageBox.h"
#include "platform/MessageCatalog.h"
#include "support/MoFiles.h"

#include <boost/format.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace OVN::GP {
namespace {

using testing::ExitedWithCode;

const char kModified[] = "Your database is modified with a newer Version of %s.\n"
                         "Changes made to the database will not be saved.";
const char kModifiedDe[] = "Ihre Datenbank wurde mit einer neueren Version von %s geändert.\n"
                           "Änderungen an der Datenbank werden nicht gespeichert.";
const char kCorrupt[] = "Your database is corrupt!";
const char kCorruptDe[] = "Ihre Datenbank ist beschädigt!";
const char kLoaded[] = "Loaded %s";

struct Translation {
    std::string text;
    std::string expected;
};

// What messages_de.po holds, as a reader of its MO image must see it.
const std::vector<Translation> kApplicationTexts = {
    {kModified, kModifiedDe},
    {"Another instance of %s appears to be running.\nChanges made to the database in this instance will not "
     "be saved.",
     "Eine andere Instanz von %s scheint zu laufen.\nÄnderungen an der Datenbank in dieser Instanz werden "
     "nicht gespeichert."},
    {"Changes made to the database in this instance will not be saved.",
     "Änderungen an der Datenbank in dieser Instanz werden nicht gespeichert."},
    {kCorrupt, kCorruptDe},
    {kLoaded, "%s geladen (%s)"},
    {"%d preset", "%d Preset"},            // a plural entry: singular text, first form
    {"%d presets", "%d presets"},          // the plural text is no key of its own
    {"menu\x04Open", "Öffnen"},            // a text with a context
    {"Open", "Open"},
    {"Untested", "Untested"},              // fuzzy: msgfmt leaves it out
    {"Not translated", "Not translated"},
    {"", ""},                              // the header entry is no translation
};
constexpr size_t kApplicationEntries = 7;

void expectTranslations(const MessageCatalog& catalog)
{
    EXPECT_EQ(catalog.entryCount(), kApplicationEntries);
    for (const Translation& t : kApplicationTexts)
        EXPECT_EQ(catalog.lookup(t.text), t.expected) << t.text;
}

TEST(MessageCatalog, ReadsMsgfmtImagesInBothByteOrders)
{
    struct Case {
        const char* endianness;
        const char* firstBytes;
    };
    for (const Case& c : {Case{"big", "\x95\x04\x12\xde"}, Case{"little", "\xde\x12\x04\x95"}}) {
        SCOPED_TRACE(c.endianness);
        const std::string image = MoFiles::compileMoImage("messages_de.po", c.endianness);
        ASSERT_GT(image.size(), 28u);
        ASSERT_EQ(image.substr(0, 4), std::string(c.firstBytes, 4));
        expectTranslations(*MoFiles::catalogFromImage(image));
    }
}

TEST(MessageCatalog, LoadsTheProgramsCatalogsForTheLanguage)
{
    setLanguage("DEU");
    MessageCatalog application("application"); // big-endian resource
    expectTranslations(application);
    MessageCatalog lib("lib"); // little-endian resource
    EXPECT_EQ(lib.entryCount(), 2u);
    EXPECT_EQ(lib.lookup(kLoaded), "Geladen: %s");
    EXPECT_EQ(lib.lookup(kCorrupt), "Die Datenbank ist beschädigt.");
}

TEST(MessageCatalog, AMissingCatalogIsReportedOnStandardErrorAndLeftEmpty)
{
    setLanguage("ENG");
    testing::internal::CaptureStderr();
    MessageCatalog catalog("application");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot resolve resource: application_ENG\n");
    EXPECT_EQ(catalog.entryCount(), 0u);
    EXPECT_STREQ(catalog.translate(kCorrupt).c_str(), kCorrupt);
}

TEST(MessageCatalog, TranslateLooksEachConstantUpOnce)
{
    setLanguage("DEU");
    MessageCatalog catalog("application");
    static const char kPlain[] = "No catalog entry";
    const std::string& first = catalog.translate(kCorrupt);
    EXPECT_EQ(first, kCorruptDe);
    EXPECT_EQ(&catalog.translate(kCorrupt), &first);
    const std::string& plain = catalog.translate(kPlain);
    EXPECT_EQ(plain, kPlain);
    EXPECT_EQ(&catalog.translate(kPlain), &plain);
}

TEST(MessageCatalog, FormatPreparesTheTranslationOnce)
{
    setLanguage("DEU");
    MessageCatalog catalog("application");
    const boost::format& prepared = catalog.format(kModified);
    EXPECT_EQ(&catalog.format(kModified), &prepared);
    boost::format filled(prepared);
    filled % "Vellatone 7";
    EXPECT_EQ(filled.str(), "Ihre Datenbank wurde mit einer neueren Version von Vellatone 7 geändert.\n"
                            "Änderungen an der Datenbank werden nicht gespeichert.");
    // The prepared formatter is not consumed by its users.
    EXPECT_EQ(boost::format(prepared).bound_args(), 0);
}

// The tests below need a process in which no language has been set, no catalog built and
// no format error reported yet: each runs its statement in a freshly started copy of the
// test program.
class MessageCatalogDeathTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Ends the child: 0 when every check held, else 1 after naming the failed check.
[[noreturn]] void finish(const std::vector<std::pair<const char*, bool>>& checks)
{
    int code = 0;
    for (const auto& [name, held] : checks) {
        if (!held) {
            std::fprintf(stderr, "failed: %s\n", name);
            code = 1;
        }
    }
    std::fflush(stderr);
    _exit(code);
}

TEST_F(MessageCatalogDeathTest, WithNoLanguageSetACatalogReadsNothing)
{
    EXPECT_EXIT(
        {
            MessageCatalog catalog("application");
            finish({{"no language", languageCode()[0] == '\0'},
                    {"empty", catalog.entryCount() == 0},
                    {"unchanged", catalog.translate(kCorrupt) == kCorrupt}});
        },
        ExitedWithCode(0), "^$");
}

TEST_F(MessageCatalogDeathTest, TheApplicationAndLibCatalogsAreBuiltOnFirstUse)
{
    EXPECT_EXIT(
        {
            setLanguage("DEU");
            MessageCatalog& application = applicationCatalog();
            finish({{"same catalog", &application == &applicationCatalog()},
                    {"application", application.translate(kCorrupt) == kCorruptDe},
                    {"lib", libCatalog().translate(kCorrupt) == "Die Datenbank ist beschädigt."}});
        },
        ExitedWithCode(0), "^$");
}

TEST_F(MessageCatalogDeathTest, AFormatErrorIsShownOnceAndGivesTheLibTranslation)
{
    EXPECT_EXIT(
        {
            setLanguage("DEU");
            std::vector<std::string> boxes;
            setMessageBoxHandler([&boxes](const std::string& text, int buttons, int, int icon, const std::string&) {
                boxes.push_back(text + (buttons == kButtonsOk && icon == kIconNone ? "" : " (wrong box)"));
                return kButtonOk;
            });
            // The application catalog's translation wants two arguments.
            std::string first;
            std::string what;
            try {
                boost::format filled(applicationCatalog().format(kLoaded));
                filled % "preset.vt7";
                first = filled.str();
            } catch (const boost::io::format_error& error) {
                what = error.what();
                reportFormatError(first, error, kLoaded);
            }
            std::string second;
            reportFormatError(second, std::runtime_error("again"), kLoaded);
            std::string forNull = "untouched";
            reportFormatError(forNull, std::runtime_error("null"), nullptr);
            clearMessageBoxHandler();
            const std::string expectedBox = "Internationalization exception:\n" + what + "\n( 'Loaded %s' )";
            finish({{"error raised", !what.empty()},
                    {"one box", boxes.size() == 1},
                    {"box text", !boxes.empty() && boxes[0] == expectedBox},
                    {"lib translation", first == "Geladen: %s" && second == first},
                    {"null text", forNull.empty()}});
        },
        ExitedWithCode(0), "^$");
}

TEST_F(MessageCatalogDeathTest, AFormatErrorForANullTextNamesIt)
{
    // Without a handler the box goes to the standard error stream.
    EXPECT_EXIT(
        {
            std::string result = "untouched";
            reportFormatError(result, std::runtime_error("bad format"), nullptr);
            finish({{"empty result", result.empty()}});
        },
        ExitedWithCode(0), "Internationalization exception:\nbad format\n\\( '\\?\\?\\?' \\)");
}

// Sets the locale variables for one test and restores them after.
class LocaleEnvironment {
public:
    LocaleEnvironment(const char* all, const char* messages, const char* lang)
    {
        for (size_t i = 0; i < 3; ++i) {
            const char* old = std::getenv(kNames[i]);
            m_saved[i] = old == nullptr ? std::nullopt : std::optional<std::string>(old);
        }
        set(0, all);
        set(1, messages);
        set(2, lang);
    }
    ~LocaleEnvironment()
    {
        for (size_t i = 0; i < 3; ++i)
            set(i, m_saved[i] ? m_saved[i]->c_str() : nullptr);
    }

private:
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    static void set(size_t i, const char* value)
    {
        if (value == nullptr)
            unsetenv(kNames[i]);
        else
            setenv(kNames[i], value, 1);
    }
    std::optional<std::string> m_saved[3];
};

TEST(Language, PrimaryLanguageIdsMapToCodes)
{
    struct Case {
        uint16_t langId;
        const char* code;
    };
    const Case cases[] = {
        {0x07, "DEU"}, {0x0407, "DEU"}, {0x0807, "DEU"}, {0x0A, "SPA"}, {0x0C0A, "SPA"}, {0x0C, "FRA"},
        {0x040C, "FRA"}, {0x10, "ITA"}, {0x11, "JPN"}, {0x0411, "JPN"}, {0x19, "ENG"}, {0x09, "ENG"},
        {0x08, "ENG"}, {0x0B, "ENG"}, {0x0D, "ENG"}, {0x0E, "ENG"}, {0x0F, "ENG"}, {0x06, "ENG"},
        {0x12, "ENG"}, {0x00, "ENG"}, {0xFC07, "DEU"}, // only the low 10 bits count
    };
    for (const Case& c : cases)
        EXPECT_STREQ(languageCodeForLangId(c.langId), c.code) << std::hex << c.langId;
}

TEST(Language, SetLanguageKeepsAtMost15CharactersOrTakesTheLocale)
{
    setLanguage("ITA");
    EXPECT_STREQ(languageCode(), "ITA");
    setLanguage("ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(languageCode(), "ABCDEFGHIJKLMNO");

    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* code;
    };
    const Case cases[] = {
        {"fr_FR.UTF-8", nullptr, "de_DE.UTF-8", "FRA"}, // LC_ALL comes first
        {"", "ja_JP.UTF-8", "de_DE.UTF-8", "JPN"},      // an empty variable counts as unset
        {nullptr, nullptr, "de_AT.UTF-8@euro", "DEU"},
        {nullptr, nullptr, "es", "SPA"},
        {nullptr, nullptr, "it_IT", "ITA"},
        {nullptr, nullptr, "ru_RU.UTF-8", "ENG"},
        {nullptr, nullptr, "C.UTF-8", "ENG"},
        {nullptr, nullptr, nullptr, "ENG"},
    };
    for (const Case& c : cases) {
        LocaleEnvironment environment(c.all, c.messages, c.lang);
        for (const char* code : {static_cast<const char*>(nullptr), ""}) {
            setLanguage(code);
            EXPECT_STREQ(languageCode(), c.code) << (c.lang ? c.lang : "(no LANG)");
        }
    }
}

} // namespace
} // namespace OVN::GP
