#include "platform/CompareText.h"

#include <cctype>
#include <cstring>

namespace OVN::GP {

int compareText(const char* a, const char* b, bool caseSensitive) {
    if (caseSensitive)
        return std::strcmp(a, b);
    for (;; ++a, ++b) {
        // toupper takes the character as unsigned char; plain char is signed here.
        const int upperA = std::toupper(static_cast<unsigned char>(*a));
        const int upperB = std::toupper(static_cast<unsigned char>(*b));
        if (upperA != upperB)
            return upperA - upperB;
        if (upperA == 0)
            return 0;
    }
}

} // namespace OVN::GP
