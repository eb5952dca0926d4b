#pragma once
// Helpers of the container tests: the library initialised once for the test program, trees
// written to and read from byte vectors, and little-endian readers and writers of raw bytes.

#include "sound/container/core/Item.h"
#include "sound/container/core/ReadContext.h"
#include "sound/container/core/Status.h"
#include "sound/container/core/WriteContext.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace OVN::SOUND {
class Repository;
}

namespace OVN::SOUND::test {

using Bytes = std::vector<uint8_t>;

// Writes the item's whole record; the status is stored in *status when given.
Bytes writeTree(OVN::SOUND::Item& item, OVN::SOUND::Status* status = nullptr);
// Reads a record into the item from the bytes.
OVN::SOUND::Status readTree(OVN::SOUND::Item& item, const Bytes& bytes);
OVN::SOUND::Status readTree(OVN::SOUND::Item& item, const Bytes& bytes, OVN::SOUND::ReadContext& context);
// A new item of the kind from the installed factory.
std::unique_ptr<OVN::SOUND::Item> make(uint32_t kind);

uint32_t u32At(const Bytes& bytes, size_t offset);
uint64_t u64At(const Bytes& bytes, size_t offset);
void putU32(Bytes& bytes, uint32_t value);
void putU64(Bytes& bytes, uint64_t value);
void setU32At(Bytes& bytes, size_t offset, uint32_t value);
void setU64At(Bytes& bytes, size_t offset, uint64_t value);
// A UTF-16 stream string of an ASCII text.
void putText(Bytes& bytes, const std::string& ascii);

// Adds one item of every class to the repository: a preset with sound information, chunk and
// controller assignments, a module bank whose second module packs its chunk, a binary chunk,
// resources with a picture and a sample, references, automation parameters, a bank container,
// a packed subtree and an item of another application.
void fillWithEveryItemClass(OVN::SOUND::Repository& repository);

// Runs tests/tools/container_dump.py with the arguments on a file holding the bytes and
// returns its standard output ("" when it failed).
std::string runPythonDump(const Bytes& bytes, const std::string& arguments);
std::filesystem::path makeTempDir();

} // namespace OVN::SOUND::test
