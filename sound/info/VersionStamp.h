#pragma once
// Stamps an XML element with the program version that wrote it and the local time of writing.
// Free function; any thread (each call works on its caller's element).

#include "platform/xml/Node.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace OVN::PM::PRS {

// Sets "major-version", "minor-version", "micro-version", "build-number" (unsigned decimal)
// and "time" (formatVersionTime of the current local time).
void writeVersionStamp(XML::Node element, uint32_t major, uint32_t minor, uint32_t micro,
                       uint32_t build);

// "Www Mmm dd hh:mm:ss yyyy": English weekday and month, the day right-aligned in two
// characters; 24 characters for four-digit years, no line break.
std::string formatVersionTime(const std::tm& time);

} // namespace OVN::PM::PRS
