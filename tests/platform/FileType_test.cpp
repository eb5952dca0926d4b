#include "platform/FileFilter.h"
#include "platform/FileType.h"
#include "platform/FileTypeRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OVN::GP;

namespace {

// Every test starts from a started registry and leaves it stopped.
class FileTypeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FileType::registerBuiltInTypes()); }
    void TearDown() override { FileType::unregisterAll(); }
};

// The name patterns a file dialog builds from a filter: "*." and each extension.
std::string patterns(const FileFilter* filter)
{
    std::string out;
    for (const FileType* type : filter->types()) {
        for (const std::string& extension : type->extensions())
            out += (out.empty() ? "*." : ";*.") + extension;
    }
    return out;
}

FileType* registerScoped(FileTypeRegistry::Scope& scope, const char* name, const char* extension, int32_t code)
{
    scope = FileTypeRegistry::beginScope();
    FileType* type = FileType::registerType(name, name, extension, &code);
    FileTypeRegistry::keepScope(scope);
    return type;
}

} // namespace

TEST_F(FileTypeTest, BuiltInTable)
{
    struct Slot {
        int slot;
        const char* singular;
        const char* plural;
        std::vector<std::string> extensions;
        std::vector<int32_t> codes;
    };
    const Slot slots[] = {
        {0, "Unknown", "All Files", {"*"}, {0x3F3F3F3F}},
        {3, "WAV File", "WAV Files", {"wav"}, {0x57415645, 0x57415620, 0x2E574156}},
        {4, "AIFF File", "AIFF Files", {"aif", "aiff"}, {0x41494646}},
        {8, "Dynamic Link Library", "Dynamic Link Libraries", {"dll"}, {0x424E444C, 0x61506373}},
        {12, "JPEG File", "JPEG Files", {"jpeg", "jpg", "jpe", "jfif", "jif"}, {0x4A504547}},
        {15, "XML File", "XML Files", {"xml"}, {0x3F3F3F3F}},
    };
    for (const Slot& s : slots) {
        const FileType* type = FileType::builtIn(s.slot);
        ASSERT_NE(type, nullptr) << s.slot;
        EXPECT_EQ(type->singularName(), s.singular);
        EXPECT_EQ(type->pluralName(), s.plural);
        EXPECT_EQ(type->extensions(), s.extensions);
        EXPECT_EQ(type->typeCodes(), s.codes);
        // Each type has its own filter of the same names that holds just it.
        const FileFilter* own = FileType::filter(type);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->pluralName(), s.plural);
        EXPECT_EQ(own->types(), std::vector<FileType*>{FileType::builtIn(s.slot)});
    }
    EXPECT_EQ(FileFilter::builtIn(0), FileType::filter(FileType::builtIn(0)));
    EXPECT_EQ(FileFilter::builtIn(1)->pluralName(), "Audio Files");
    EXPECT_EQ(patterns(FileFilter::builtIn(1)), "*.wav;*.aif;*.aiff");
    EXPECT_EQ(patterns(FileFilter::builtIn(4)), "*.mid");
    EXPECT_TRUE(FileFilter::builtIn(2)->types().empty());
    EXPECT_EQ(FileType::defaultExtension(FileType::builtIn(4)), "aif");
    EXPECT_EQ(FileType::defaultExtension(nullptr), "*");
    EXPECT_EQ(FileType::builtIn(16), nullptr);
    EXPECT_EQ(FileFilter::builtIn(-1), nullptr);
    EXPECT_EQ(FileType::filter(nullptr), nullptr);
    // A second start does nothing.
    const FileType* wav = FileType::builtIn(3);
    EXPECT_TRUE(FileType::registerBuiltInTypes());
    EXPECT_EQ(FileType::builtIn(3), wav);
}

TEST_F(FileTypeTest, AcceptsByExtension)
{
    struct Case {
        const char* path;
        bool wav;
        bool aiff;
        bool audioFilter;
    };
    const Case cases[] = {
        {"Take 1.WAV", true, false, true},
        {"/home/me/take.wave", false, false, false},
        {"take", false, false, false},
        {".wav", true, false, true},             // a name that is only an extension
        {"dir/.wav", true, false, true},
        {"archive.tar.aiff", false, true, true}, // only the last dot counts
        {"x.AiF", false, true, true},
        {"folder.wav/take", false, false, false}, // the dot of a folder is no extension
        {"folder/..", false, false, false},
        {"take.", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileType::accepts(c.path, FileType::builtIn(3)), c.wav) << c.path;
        EXPECT_EQ(FileType::accepts(c.path, FileType::builtIn(4)), c.aiff) << c.path;
        EXPECT_EQ(FileFilter::accepts(c.path, FileFilter::builtIn(1)), c.audioFilter) << c.path;
        EXPECT_FALSE(FileFilter::accepts(c.path, FileFilter::builtIn(2))) << c.path;
    }
    // The "*" types accept only a literal "*" extension.
    EXPECT_FALSE(FileType::accepts("a.wav", FileType::builtIn(0)));
    EXPECT_TRUE(FileType::accepts("a.*", FileType::builtIn(0)));
    EXPECT_FALSE(FileType::accepts("a.wav", nullptr));
}

TEST_F(FileTypeTest, RegistrationNeedsAnOpenScope)
{
    const int32_t code = 0x4F567254; // OVrT
    // The built-in scope is closed: nothing registers outside a scope.
    EXPECT_EQ(FileType::registerType("Rack", "Racks", "vtrack", &code), nullptr);
    EXPECT_EQ(FileFilter::registerFilter("Presets", "Presets"), nullptr);

    FileTypeRegistry::Scope scope = FileTypeRegistry::beginScope();
    EXPECT_EQ(scope.generation, 1);
    FileType* rack = FileType::registerType(std::string("Rack"), std::string("Racks"), "vtrack", &code);
    ASSERT_NE(rack, nullptr);
    FileType::addExtension("r\xC3\xA4" "ck", rack); // not ASCII: dropped
    FileType::addExtension("", rack);           // empty: kept
    FileType::addTypeCode(nullptr, rack);
    EXPECT_EQ(rack->extensions(), (std::vector<std::string>{"vtrack", ""}));
    EXPECT_EQ(rack->typeCodes(), std::vector<int32_t>{code});
    // Two registrations with the same names are two types.
    FileType* again = FileType::registerType("Rack", "Racks", "vtrack", &code);
    EXPECT_NE(again, rack);
    FileType* nonAscii = FileType::registerType("X", "Xs", "\xC3\xA9", &code);
    ASSERT_NE(nonAscii, nullptr);
    EXPECT_TRUE(nonAscii->extensions().empty());
    // The built-in WAV type joins a filter of this module.
    FileFilter* presets = FileFilter::registerFilter("Preset", "Presets");
    FileFilter::addType(rack, presets);
    FileFilter::addType(FileType::builtIn(3), presets);
    EXPECT_EQ(patterns(presets), "*.vtrack;*.;*.wav");
    FileTypeRegistry::keepScope(scope);

    EXPECT_EQ(FileType::registerType("Late", "Late", "late", &code), nullptr);
    FileTypeRegistry::revertScope(scope);
    EXPECT_EQ(scope.generation, -1);
}

TEST(FileTypeRegistryState, NothingRegistersBeforeStart)
{
    const int32_t code = kNoTypeCode;
    FileTypeRegistry::Scope scope = FileTypeRegistry::beginScope();
    EXPECT_EQ(FileType::registerType("A", "As", "a", &code), nullptr);
    FileTypeRegistry::keepScope(scope);
    FileTypeRegistry::revertScope(scope);
    EXPECT_EQ(FileType::builtIn(3), nullptr);
    FileType::unregisterAll(); // stopping a registry that never started is harmless
}

TEST_F(FileTypeTest, NestedBeginGoesToTheOuterScope)
{
    FileTypeRegistry::Scope outer = FileTypeRegistry::beginScope();
    FileTypeRegistry::Scope inner = FileTypeRegistry::beginScope();
    EXPECT_EQ(inner.generation, -1);
    EXPECT_EQ(inner.typeCount, -1);
    EXPECT_EQ(inner.filterCount, -1);
    const int32_t code = kNoTypeCode;
    FileType* type = FileType::registerType("Inner", "Inner", "in", &code);
    ASSERT_NE(type, nullptr);
    FileTypeRegistry::keepScope(inner);   // nothing: the outer scope stays open
    EXPECT_NE(FileType::registerType("More", "More", "more", &code), nullptr);
    FileTypeRegistry::revertScope(inner); // nothing
    FileTypeRegistry::keepScope(outer);
    EXPECT_EQ(FileType::registerType("Closed", "Closed", "c", &code), nullptr);
    FileTypeRegistry::revertScope(outer); // removes both types
    EXPECT_EQ(outer.generation, -1);
    // The next scope starts from the built-in counts again.
    FileTypeRegistry::Scope next = FileTypeRegistry::beginScope();
    EXPECT_EQ(next.generation, 1);
    EXPECT_EQ(next.typeCount, 16);
    EXPECT_EQ(next.filterCount, 16 + 4);
    FileTypeRegistry::keepScope(next);
    FileTypeRegistry::revertScope(next);
}

TEST_F(FileTypeTest, ScopesRevertLastInFirstOut)
{
    FileTypeRegistry::Scope a;
    FileTypeRegistry::Scope b;
    FileType* typeA = registerScoped(a, "A", "aaa", 1);
    FileType* typeB = registerScoped(b, "B", "bbb", 2);
    ASSERT_NE(typeA, nullptr);
    ASSERT_NE(typeB, nullptr);
    EXPECT_EQ(a.generation, 1);
    EXPECT_EQ(b.generation, 2);
    EXPECT_EQ(b.typeCount, 17);
    EXPECT_EQ(b.filterCount, 21);

    const FileTypeRegistry::Scope aBefore = a;
    FileTypeRegistry::revertScope(a); // not the latest: nothing
    EXPECT_EQ(a.generation, aBefore.generation);
    EXPECT_EQ(FileType::defaultExtension(typeA), "aaa");

    FileTypeRegistry::revertScope(b);
    FileTypeRegistry::revertScope(a);
    EXPECT_EQ(a.generation, -1);
    EXPECT_EQ(b.generation, -1);
    // Only the built-in kinds are left: a new scope counts them.
    FileTypeRegistry::Scope c = FileTypeRegistry::beginScope();
    EXPECT_EQ(c.typeCount, 16);
    EXPECT_EQ(c.filterCount, 20);
    FileTypeRegistry::keepScope(c);
    FileTypeRegistry::revertScope(c);
}

TEST_F(FileTypeTest, RevertedTypesLeaveOlderFilters)
{
    // A module puts its own type into the built-in audio filter; reverting the module must not
    // leave the filter pointing at the destroyed type.
    FileTypeRegistry::Scope scope = FileTypeRegistry::beginScope();
    const int32_t code = 0x4F474756; // OGGV
    FileType* ogg = FileType::registerType("Ogg File", "Ogg Files", "ogg", &code);
    FileFilter::addType(ogg, FileFilter::builtIn(1));
    FileTypeRegistry::keepScope(scope);
    EXPECT_TRUE(FileFilter::accepts("loop.ogg", FileFilter::builtIn(1)));
    FileTypeRegistry::revertScope(scope);
    EXPECT_EQ(patterns(FileFilter::builtIn(1)), "*.wav;*.aif;*.aiff");
    EXPECT_FALSE(FileFilter::accepts("loop.ogg", FileFilter::builtIn(1)));
    // A pointer to a removed type is not registered any more: additions ignore it.
    FileFilter::addType(ogg, FileFilter::builtIn(2));
    EXPECT_TRUE(FileFilter::builtIn(2)->types().empty());
}

TEST(FileTypeRegistryState, StopAndStartAgain)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(FileType::registerBuiltInTypes());
        EXPECT_EQ(FileType::builtIn(3)->singularName(), "WAV File");
        FileTypeRegistry::Scope scope = FileTypeRegistry::beginScope();
        EXPECT_EQ(scope.generation, 1);
        FileTypeRegistry::keepScope(scope);
        FileTypeRegistry::revertScope(scope);
        FileType::unregisterAll();
        EXPECT_EQ(FileType::builtIn(3), nullptr);
        EXPECT_EQ(FileFilter::builtIn(1), nullptr);
    }
}
