#include "platform/DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace OVN::GP {

namespace {

// Debug output stands in for a debugger's output window: the standard error stream. Each line
// goes out in one call so that lines of different threads do not mix.
void sendToDebugger(const char* bytes, size_t count)
{
    if (count > 0)
        std::fwrite(bytes, 1, count, stderr);
}

// printf output is formatted into a fixed buffer of this size (terminator included).
constexpr size_t kDebugPrintBufferSize = 512;

} // namespace

bool DebugLog::isEnabled(const char* channel)
{
    return channel == nullptr || channel[0] == '\0' || channel[0] == '+';
}

void DebugLog::write(const char* channel, const char* text, size_t length)
{
    if (!isEnabled(channel))
        return;

    std::string line;
    if (channel != nullptr) {
        const char* name = channel;
        if (*name == '+' || *name == '-')
            ++name;
        if (*name != '\0') {
            line += name;
            line += ": ";
        }
    }
    if (text != nullptr)
        line.append(text, length);
    line += '\n';
    sendToDebugger(line.data(), line.size());
}

void DebugLog::write(const char* channel, const char* text)
{
    write(channel, text, text != nullptr ? std::strlen(text) : 0);
}

void DebugLog::clearChannels()
{
    // Whether a channel is on is read from its name alone, so no list of enabled channels is
    // ever filled and there is nothing to release.
}

void debugPrint(const char* format, ...)
{
    if (format == nullptr)
        return;
    char buffer[kDebugPrintBufferSize];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (written <= 0)
        return;
    // Longer output is cut to what fits before the terminator.
    const size_t count = static_cast<size_t>(written) < sizeof buffer ? static_cast<size_t>(written) : sizeof buffer - 1;
    sendToDebugger(buffer, count);
}

} // namespace OVN::GP
