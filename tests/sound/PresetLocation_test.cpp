#include "sound/info/PresetLocation.h"

#include <gtest/gtest.h>

using OVN::PM::MGR::effectCategoryText;
using OVN::PM::MGR::joinLocationParts;
using OVN::PM::MGR::PresetLocation;

TEST(PresetLocation, ParsesLocationTexts)
{
    struct Case {
        std::string text;
        uint32_t count;
        const char* scheme;
        const char* names[3];
    };
    const Case cases[] = {
        {"RP://", 0, "RP://", {"", "", ""}},
        {"rp://X", 0, "", {"", "", ""}},
        {"RP:/X", 0, "", {"", "", ""}},
        {"RP:", 0, "", {"", "", ""}},
        {"", 0, "", {"", "", ""}},
        {"CP://X", 1, "CP://", {"X", "", ""}},
        {"RP://X\tY", 2, "RP://", {"X", "Y", ""}},
        {"RP://X\tY\tZ\tW", 3, "RP://", {"X", "Y", "Z"}},
        {"RP://\t", 2, "RP://", {"", "", ""}},
        {"CP://X\t\tZ", 3, "CP://", {"X", "", "Z"}},
        {"INVALIDX", 0, "", {"", "", ""}},
    };
    for (const Case& c : cases) {
        PresetLocation location;
        EXPECT_EQ(location.parse(c.text), c.count) << c.text;
        EXPECT_EQ(location.depth(), c.count) << c.text;
        EXPECT_EQ(location.scheme(), c.scheme) << c.text;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(location.text(i + 1), c.names[i]) << c.text << " name " << i + 1;
        EXPECT_EQ(PresetLocation(c.text), location) << c.text;
    }
}

TEST(PresetLocation, SchemeOnlyFormatsEmptyAndSelectsScheme)
{
    PresetLocation location("RP://");
    EXPECT_EQ(location.toString(-1, true), "");
    EXPECT_EQ(location.selectedPart(), "RP://");
}

TEST(PresetLocation, FormatsUpToALevel)
{
    const PresetLocation deep("RP://X\tY\tZ");
    EXPECT_EQ(deep.toString(1, false), "X");
    EXPECT_EQ(deep.toString(2, true), "RP://X\tY");
    EXPECT_EQ(deep.toString(-1, true), "RP://X\tY\tZ");
    EXPECT_EQ(deep.toString(0, true), "");
    EXPECT_EQ(deep.toString(4, true), "");
    EXPECT_EQ(deep.selectedPart(), "Z");
    const PresetLocation shallow("CP://X");
    EXPECT_EQ(shallow.toString(3, true), "CP://X\t\t");
}

TEST(PresetLocation, SchemeTextsAndKinds)
{
    EXPECT_EQ(PresetLocation::schemeText(0), "RP://");
    EXPECT_EQ(PresetLocation::schemeText(1), "CP://");
    EXPECT_EQ(PresetLocation::schemeText(2), "INVALID");
    EXPECT_EQ(PresetLocation::schemeText(-7), "INVALID");
    EXPECT_EQ(&PresetLocation::schemeText(5), &PresetLocation::schemeText(2));
    EXPECT_EQ(PresetLocation::schemeKindOf("RP://"), 0);
    EXPECT_EQ(PresetLocation::schemeKindOf("CP://"), 1);
    EXPECT_EQ(PresetLocation::schemeKindOf("RP://X"), 2);
    EXPECT_EQ(PresetLocation::schemeKindOf(""), 2);
    EXPECT_EQ(PresetLocation::schemeKindOf("INVALID"), 2);

    PresetLocation location;
    EXPECT_EQ(location.parseWithScheme("INVALIDX\tY", 2), 2u);
    EXPECT_EQ(location.text(1), "X");
    EXPECT_EQ(location.parseWithScheme("RP://X", 2), 0u);
    EXPECT_EQ(location.scheme(), "");
    EXPECT_EQ(location.parseWithScheme("RP://X", 1), 0u);
}

TEST(PresetLocation, EqualityComparesDepthAndNames)
{
    EXPECT_EQ(PresetLocation("RP://X\tY"), PresetLocation("RP://X\tY"));
    EXPECT_FALSE(PresetLocation("RP://X\tY\t") == PresetLocation("RP://X\tY\tZ"));
    EXPECT_FALSE(PresetLocation("RP://X\tY") == PresetLocation("RP://X\tY\t"));
    EXPECT_FALSE(PresetLocation("RP://X") == PresetLocation("CP://X"));
}

TEST(PresetLocation, JoinsPartsAndNamesTheEffectCategory)
{
    EXPECT_EQ(joinLocationParts("a", "b"), "a\tb");
    EXPECT_EQ(joinLocationParts("a", "", "c"), "a\t\tc");
    EXPECT_EQ(effectCategoryText(), "Effect");
    EXPECT_EQ(&effectCategoryText(), &effectCategoryText());
}
