#pragma once
// Ordering of narrow zero-terminated texts, with or without ASCII case folding. Pure; any thread.

namespace OVN::GP {

// 0 when equal; otherwise the sign tells the order. Without case sensitivity the result is
// the difference of the first differing upper-cased characters.
int compareText(const char* a, const char* b, bool caseSensitive);

} // namespace OVN::GP
