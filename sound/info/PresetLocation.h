#pragma once
// One tag of one of the two tag hierarchies (rack presets "RP://", component presets "CP://"):
// a scheme and up to three tag names, root level first. Its text form (scheme, then the names
// separated by TAB) is also the text under which the tag is stored in the sound database.
// A plain value, used by one thread at a time; the shared texts below are safe from any thread.

#include <array>
#include <cstdint>
#include <string>

namespace OVN::PM::MGR {

inline constexpr char kLocationSeparator = '\t';

class PresetLocation {
public:
    // Scheme kinds.
    static constexpr int kRackPresets = 0;
    static constexpr int kComponentPresets = 1;
    static constexpr int kInvalid = 2;

    PresetLocation() = default;
    // Parses the text when it is not empty (see parse); a text that does not parse leaves the
    // location cleared.
    explicit PresetLocation(const std::string& text);

    // "RP://" for 0, "CP://" for 1, "INVALID" for every other kind; lives for the process.
    static const std::string& schemeText(int kind);
    // 0 for exactly "RP://", 1 for exactly "CP://", 2 for anything else (a full location text
    // included).
    static int schemeKindOf(const std::string& scheme);

    // Clears the location and parses a text beginning with one of the two schemes; returns
    // the number of tag names found (0-3). 0 also for a text that is exactly a scheme, which
    // then stays in the location with depth 0.
    uint32_t parse(const std::string& text);
    // The same with the scheme given by its kind: a text that does not begin with that
    // scheme's text leaves the location cleared.
    uint32_t parseWithScheme(const std::string& text, int kind);

    // The names up to level upTo (-1: the location's own depth) joined by TAB, behind the
    // scheme when withScheme is set; empty for a level of 0 or above 3.
    std::string toString(int upTo = -1, bool withScheme = true) const;
    // The location's own (deepest) tag name, or the scheme when the depth is 0.
    std::string selectedPart() const;

    // Depths and all four texts, also those beyond the depth.
    bool operator==(const PresetLocation& other) const;

    // Whether some item holds this position inside the location (a value of the location's
    // ordering key that at least one item carries). Takes the sound database's mutex.
    bool isPositionTaken(int32_t position) const;

    uint32_t depth() const { return m_depth; }
    // 0: the scheme; 1-3: the tag names from the root down.
    const std::string& text(size_t index) const { return m_texts[index]; }
    const std::string& scheme() const { return m_texts[0]; }

private:
    void clear();

    std::array<std::string, 4> m_texts;
    uint32_t m_depth = 0;
};

// first + TAB + second, and first + TAB + second + TAB + third; no scheme is added.
std::string joinLocationParts(const std::string& first, const std::string& second);
std::string joinLocationParts(const std::string& first, const std::string& second,
                              const std::string& third);

// The sound-type name "Effect" that sound information carries as an attribute; lives for the
// process.
const std::string& effectCategoryText();

} // namespace OVN::PM::MGR
