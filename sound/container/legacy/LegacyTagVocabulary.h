#pragma once
// Fixed texts and category sets with which the import of legacy sound documents turns their
// musical attributes into tags, and the item property names shared by the sound database, the
// preset manager and the preset browser. Everything exists from module load to unload; the
// category sets are filled once by the tag taxonomy (user-interface thread, at database
// start-up) and only read afterwards, so no lock guards them.

#include <set>
#include <string>

namespace OVN::SOUND {

class LegacyTagVocabulary {
public:
    using TextSet = std::set<std::string>;

    enum class Category {
        Instrument,
        Type,
        Timbre,
        Articulation,
        Genre,
    };

    // Device-type value of an instrument document.
    static const std::string kInstrumentDeviceType;
    // The merge rule's source, partners and results.
    static const std::string kSynth;
    static const std::string kLead;
    static const std::string kPad;
    static const std::string kSynthLead;
    static const std::string kSynthPad;
    static const std::string kSynthMisc;

    // Item property names.
    static const std::string kName;
    static const std::string kUrl;
    static const std::string kVendor;
    static const std::string kAuthor;
    static const std::string kComment;
    static const std::string kBank;
    static const std::string kComponents;
    static const std::string kExternalComponents;
    static const std::string kColor;
    static const std::string kDateModified;
    static const std::string kRating;
    static const std::string kInputs;
    static const std::string kOutputs;
    static const std::string kUseCount;
    static const std::string kFlag;
    static const std::string kAttributised;

    // The accepted values of one category element for one kind of document (Genre: one set
    // for both kinds).
    static TextSet& categorySet(bool instrumentDocument, Category category);

    // A document is an instrument document unless its device type is present and differs.
    static bool isInstrumentDocument(const std::string* deviceType);
    // A value is kept only when it is not empty and is a member of the set (byte-exact).
    static bool acceptsValue(const TextSet& set, const std::string& value);
    // Instrument documents: "Synth" becomes "Synth Lead" (taking "Lead"), else "Synth Pad"
    // (taking "Pad"), else "Synth Misc"; nothing happens without "Synth".
    static void mergeSynthTags(TextSet& attributes);

private:
    static TextSet s_instrumentInstruments;
    static TextSet s_effectInstruments;
    static TextSet s_instrumentTypes;
    static TextSet s_effectTypes;
    static TextSet s_instrumentTimbres;
    static TextSet s_effectTimbres;
    static TextSet s_instrumentArticulations;
    static TextSet s_effectArticulations;
    static TextSet s_genres;
};

} // namespace OVN::SOUND
