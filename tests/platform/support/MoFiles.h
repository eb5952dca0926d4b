#pragma once
// Message catalogs for tests: MO images compiled by msgfmt from the PO fixtures, and a
// catalog read from a byte image without going through resources.

#include "platform/MessageCatalog.h"

#include <memory>
#include <string>

namespace OVN::GP::MoFiles {

// The bytes of a file ("" when it cannot be read).
std::string readFileBytes(const std::string& path);

// Compiles tests/data/catalogs/<poName> with msgfmt in the given byte order ("big" or
// "little"); "" when msgfmt fails.
std::string compileMoImage(const std::string& poName, const std::string& endianness);

// A catalog holding what parse reads from image (the catalog's own domain loads nothing).
std::unique_ptr<MessageCatalog> catalogFromImage(const std::string& image);

} // namespace OVN::GP::MoFiles
