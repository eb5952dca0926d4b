#include "platform/Digest.h"

#include <openssl/evp.h>

namespace OVN::GP {

namespace {

const EVP_MD* digestFor(int kind)
{
    switch (kind) {
    case kDigestMd5: return EVP_md5();
    case kDigestSha1: return EVP_sha1();
    case kDigestSha256: return EVP_sha256();
    default: return nullptr;
    }
}

} // namespace

std::string digestHex(const std::string& text, int kind)
{
    const EVP_MD* md = digestFor(kind);
    if (md == nullptr)
        return {};
    std::vector<uint8_t> digest(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &size, md, nullptr) != 1)
        return {};
    digest.resize(size);
    return toHexLower(digest);
}

std::string toHexLower(const std::vector<uint8_t>& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

} // namespace OVN::GP
