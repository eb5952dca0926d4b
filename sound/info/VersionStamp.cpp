#include "sound/info/VersionStamp.h"

#include <cstdio>

namespace OVN::PM::PRS {

std::string formatVersionTime(const std::tm& time)
{
    // Fixed English names: the stamp must not follow the process's locale.
    static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int weekday = time.tm_wday >= 0 && time.tm_wday < 7 ? time.tm_wday : 0;
    const int month = time.tm_mon >= 0 && time.tm_mon < 12 ? time.tm_mon : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", kWeekdays[weekday],
                  kMonths[month], time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec,
                  time.tm_year + 1900);
    return text;
}

void writeVersionStamp(XML::Node element, uint32_t major, uint32_t minor, uint32_t micro,
                       uint32_t build)
{
    element.setAttribute("major-version", std::to_string(major));
    element.setAttribute("minor-version", std::to_string(minor));
    element.setAttribute("micro-version", std::to_string(micro));
    element.setAttribute("build-number", std::to_string(build));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    element.setAttribute("time", formatVersionTime(local));
}

} // namespace OVN::PM::PRS
