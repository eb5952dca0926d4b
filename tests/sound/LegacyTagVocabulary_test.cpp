#include "sound/container/legacy/LegacyTagVocabulary.h"

#include <gtest/gtest.h>

namespace OVN::SOUND {
namespace {

using Vocabulary = LegacyTagVocabulary;
using Texts = Vocabulary::TextSet;

TEST(LegacyTagVocabulary, SynthMergeRule)
{
    const struct {
        Texts before;
        Texts after;
    } cases[] = {
        {{"Synth", "Lead"}, {"Synth Lead"}},
        {{"Synth", "Lead", "Pad"}, {"Synth Lead", "Pad"}},
        {{"Synth", "Pad"}, {"Synth Pad"}},
        {{"Synth"}, {"Synth Misc"}},
        {{"Lead"}, {"Lead"}},
        {{"Pad", "Bass"}, {"Pad", "Bass"}},
        {{"synth", "Lead"}, {"synth", "Lead"}},
    };
    for (const auto& c : cases) {
        Texts tags = c.before;
        Vocabulary::mergeSynthTags(tags);
        EXPECT_EQ(tags, c.after);
    }
}

TEST(LegacyTagVocabulary, DocumentKindsAndCategorySets)
{
    const std::string effect = "Effect", instrument = "Instrument";
    EXPECT_FALSE(Vocabulary::isInstrumentDocument(&effect));
    EXPECT_TRUE(Vocabulary::isInstrumentDocument(&instrument));
    EXPECT_TRUE(Vocabulary::isInstrumentDocument(nullptr));

    // Nine distinct sets, empty until the tag taxonomy fills them; Genre is shared.
    std::set<const Texts*> sets;
    for (bool kind : {true, false})
        for (auto category : {Vocabulary::Category::Instrument, Vocabulary::Category::Type, Vocabulary::Category::Timbre,
                              Vocabulary::Category::Articulation, Vocabulary::Category::Genre})
            sets.insert(&Vocabulary::categorySet(kind, category));
    EXPECT_EQ(sets.size(), 9u);
    Texts& instruments = Vocabulary::categorySet(true, Vocabulary::Category::Instrument);
    EXPECT_FALSE(Vocabulary::acceptsValue(instruments, "Piano/Keys"));
    instruments.insert("Piano/Keys");
    instruments.insert("");
    EXPECT_TRUE(Vocabulary::acceptsValue(instruments, "Piano/Keys"));
    EXPECT_FALSE(Vocabulary::acceptsValue(instruments, "piano/keys"));
    EXPECT_FALSE(Vocabulary::acceptsValue(instruments, "Piano / Keys"));
    EXPECT_FALSE(Vocabulary::acceptsValue(instruments, ""));
    EXPECT_FALSE(Vocabulary::acceptsValue(Vocabulary::categorySet(false, Vocabulary::Category::Instrument), "Piano/Keys"));
    instruments.clear();
    EXPECT_EQ(Vocabulary::kExternalComponents, "External Components");
    EXPECT_EQ(Vocabulary::kUrl, "URL");
}

} // namespace
} // namespace OVN::SOUND
