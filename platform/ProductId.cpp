#include "platform/ProductId.h"

#include "platform/Stream.h"
#include "platform/TextConversion.h"

#include <fmt/format.h>

#include <algorithm>

namespace OVN::GP {

namespace {

// Ids from 4096 on are written in base 36, offset so that 4096 is the first text that holds
// a letter beyond F.
constexpr uint32_t kBase36Offset = 4080;
constexpr uint32_t kFirstBase36Id = 4096;
constexpr size_t kTextLength = 3;
constexpr char kBase36Digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

bool storageReady(const Stream& stream, int32_t direction) {
    const IStorage* storage = stream.storage();
    return storage && storage->isOpen() && storage->good() && (storage->mode() & direction) != 0;
}

} // namespace

std::string productIdToText(uint32_t value) {
    if (value < kFirstBase36Id)
        return fmt::format("{:03x}", value);
    std::string text;
    for (uint32_t rest = value - kBase36Offset; rest != 0; rest /= 36)
        text.insert(text.begin(), kBase36Digits[rest % 36]);
    if (text.size() < kTextLength)
        text.insert(0, kTextLength - text.size(), '0');
    return text;
}

uint32_t productIdFromText(const std::string& text) {
    std::string counted = text.substr(0, kTextLength);
    if (counted.empty())
        return 0;
    // Every letter counts, I and O included: writing uses them as the base-36 digits 18 and 24.
    if (!std::all_of(counted.begin(), counted.end(), [](char c) { return isDigit(c) || isLetter(c); }))
        return 0;
    if (std::all_of(counted.begin(), counted.end(), isHexDigit))
        return static_cast<uint32_t>(std::stoul(counted, nullptr, 16));
    toUpperUtf8(counted);
    uint32_t value = 0;
    for (char c : counted)
        value = value * 36 + static_cast<uint32_t>(isDigit(c) ? c - '0' : c - 'A' + 10);
    return value + kBase36Offset;
}

ProductId parseProductId(const std::string& text) {
    // Three characters cannot exceed the largest valid id, so the range cap never applies.
    return ProductId(productIdFromText(text));
}

bool readProductIdText(ProductId& id, Stream& stream) {
    if (!storageReady(stream, kModeRead))
        return false;
    const std::string text = stream.readUtf16String();
    // A string cut short or with a count beyond the data leaves the storage failed: that is
    // no id, not the null id.
    if (stream.storage()->state() == kStateError)
        return false;
    id = ProductId(productIdFromText(text));
    return true;
}

bool writeProductIdText(ProductId id, Stream& stream) {
    if (!storageReady(stream, kModeWrite))
        return false;
    const std::string text = productIdToText(id);
    const uint64_t expected = sizeof(uint32_t) + 2 * text.size();
    return stream.writeUtf16String(text) == expected && stream.storage()->state() != kStateError;
}

} // namespace OVN::GP
