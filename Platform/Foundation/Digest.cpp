/*
 * Hashes bytes with MD5 through an OpenSSL context, which the smart pointer frees on every return.
 */
#include "Platform/Foundation/Digest.h"

#include <openssl/evp.h>

#include <memory>

namespace platform {

std::optional<Data> Digest::md5(std::string_view bytes) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx) return std::nullopt;
    // Room for the largest digest; the final call reports the real length and the resize cuts to
    // it.
    Data out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), out.data(), &length) != 1) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

}  // namespace platform
