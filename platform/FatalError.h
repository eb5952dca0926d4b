#pragma once
// The fatal-error report: one message box naming the source file and line, then the
// process ends with exit code 1. Exactly one caller reports; later callers never return.

namespace OVN::GP {

[[noreturn]] void fatalError(const char* sourceFile, int line, const char* message);

} // namespace OVN::GP
