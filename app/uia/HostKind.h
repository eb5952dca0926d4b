#pragma once
// The process-wide kind of host the module runs in (8 inside an AAX host) and its name, which
// usage reports carry. Set once by the application object; read on any thread after that.

#include <string>

namespace OVN::UIA {

void setHostKind(int kind);
int hostKind();
// "Standalone", "VST", "VST3", "AU", "AAX"; "undefined" for any other kind.
std::string hostKindName();

} // namespace OVN::UIA
