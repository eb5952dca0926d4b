#pragma once
// The fixed vocabulary of the oldest sound-information layout: which one-letter category
// values of its "Instrument", "Type", "Timbre", "Articulation" and "Genre" elements become
// attributes, per kind of sound (instrument or effect). Filled once per process on first use
// (thread-safe) and read-only afterwards, so any thread may read it.

#include <set>
#include <string>

namespace OVN::PM::PRS {

enum class LegacyCategory { Instrument, Type, Timbre, Articulation, Genre };

struct LegacyVocabulary {
    std::set<std::string> instrumentCategories;
    std::set<std::string> effectCategories;
    std::set<std::string> instrumentTypes;
    std::set<std::string> effectTypes;
    std::set<std::string> instrumentTimbres;
    std::set<std::string> effectTimbres;
    std::set<std::string> instrumentArticulations;
    std::set<std::string> effectArticulations;
    // Shared by both kinds of sound.
    std::set<std::string> genres;

    // The set that values of that element are looked up in for that kind of sound.
    const std::set<std::string>& set(LegacyCategory category, bool instrument) const;
};

// The vocabulary, filled on the first call.
const LegacyVocabulary& legacyVocabulary();
// Makes sure the vocabulary is filled; later calls change nothing.
void fillLegacyVocabulary();

} // namespace OVN::PM::PRS
