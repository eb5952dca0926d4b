#pragma once
// Diagnostic output for developers, filtered by channel: only the unnamed channel and
// channels whose name begins with "+" are on ("-AAX.Parameter.Set" is off).
// Lines go to the standard error stream. Any thread; no lock of its own.

#include <cstddef>

namespace OVN::GP {

class DebugLog {
public:
    static bool isEnabled(const char* channel);
    static void write(const char* channel, const char* text, size_t length);
    static void write(const char* channel, const char* text);
    static void clearChannels();
};

// printf-style debug output, cut at 512 bytes.
void debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace OVN::GP
