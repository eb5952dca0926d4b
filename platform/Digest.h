#pragma once
// Lower-case hexadecimal message digests (OpenSSL libcrypto). Any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace OVN::GP {

enum DigestKind : int {
    kDigestMd5 = 1,
    kDigestSha1 = 2,
    kDigestSha256 = 3,
};

// Empty for an unknown kind.
std::string digestHex(const std::string& text, int kind);
std::string toHexLower(const std::vector<uint8_t>& bytes);

} // namespace OVN::GP
