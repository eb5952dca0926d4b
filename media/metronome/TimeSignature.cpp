#include "media/metronome/TimeSignature.h"

namespace OVN::VLTR::COMP {

bool sameTimeSignature(const TimeSignature& a, const TimeSignature& b)
{
    return a.upper == b.upper && a.under == b.under && a.multiple == b.multiple && a.clickMask == b.clickMask
           && a.silenceMask == b.silenceMask;
}

const std::array<TimeSignature, kTimeSignatureCount>& TimeSignatureTable()
{
    // Quarter-note signatures sound every click and accent their groups through the click
    // mask; eighth-note ones count eighths, sound the clicks of the silence mask and accent
    // the downbeat only.
    static const std::array<TimeSignature, kTimeSignatureCount> table = {{
        {"none", 1, 1, 1.0f, 0x1, 0xFFFFFFFF},
        {"2/4", 2, 4, 1.0f, 0x1, 0xFFFFFFFF},
        {"3/4", 3, 4, 1.0f, 0x1, 0xFFFFFFFF},
        {"4/4", 4, 4, 1.0f, 0x1, 0xFFFFFFFF},
        {"5/4", 5, 4, 1.0f, 0x1, 0xFFFFFFFF},
        {"5/4 (2+3)", 5, 4, 1.0f, 0x5, 0xFFFFFFFF},
        {"5/4 (3+2)", 5, 4, 1.0f, 0x9, 0xFFFFFFFF},
        {"6/4", 6, 4, 1.0f, 0x1, 0xFFFFFFFF},
        {"7/4 (3+4)", 7, 4, 1.0f, 0x9, 0xFFFFFFFF},
        {"7/4 (4+3)", 7, 4, 1.0f, 0x11, 0xFFFFFFFF},
        {"8/4", 8, 4, 1.0f, 0x1, 0xFFFFFFFF},
        {"9/4", 9, 4, 1.0f, 0x1, 0xFFFFFFFF},
        {"9/4 (4+5)", 9, 4, 1.0f, 0x11, 0xFFFFFFFF},
        {"9/4 (5+4)", 9, 4, 1.0f, 0x21, 0xFFFFFFFF},
        {"10/4", 10, 4, 1.0f, 0x1, 0xFFFFFFFF},
        {"11/4", 11, 4, 1.0f, 0x1, 0xFFFFFFFF},
        {"12/4", 12, 4, 1.0f, 0x1, 0xFFFFFFFF},
        {"13/4", 13, 4, 1.0f, 0x1, 0xFFFFFFFF},
        {"3/8", 3, 8, 3.0f, 0x1, 0x1},
        {"4/8", 4, 8, 2.0f, 0x1, 0x5},
        {"5/8 (2+3)", 5, 8, 2.0f, 0x1, 0x5},
        {"5/8 (3+2)", 5, 8, 2.0f, 0x1, 0x9},
        {"6/8", 6, 8, 3.0f, 0x1, 0x9},
        {"7/8", 7, 8, 2.0f, 0x1, 0xFFFFFFFF},
        {"7/8 (3+4)", 7, 8, 2.0f, 0x1, 0x29},
        {"7/8 (4+3)", 7, 8, 2.0f, 0x1, 0x15},
        {"8/8", 8, 8, 2.0f, 0x1, 0x55},
        {"9/8", 9, 8, 3.0f, 0x1, 0x49},
        {"12/8", 12, 8, 3.0f, 0x1, 0x249},
    }};
    return table;
}

int32_t findTimeSignature(const TimeSignature& signature)
{
    const auto& table = TimeSignatureTable();
    for (size_t i = 0; i < table.size(); ++i) {
        if (sameTimeSignature(table[i], signature))
            return static_cast<int32_t>(i);
    }
    return 0;
}

} // namespace OVN::VLTR::COMP
