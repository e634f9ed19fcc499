/*
 * Computes SHA-256 through OpenSSL's EVP interface, either in one call that throws on failure or
 * piece by piece through a stream that reports failure by its return value and `failed`.
 */
#include "platform/crypto.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace pelk {

Sha256Digest sha256(std::string_view bytes) {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size())
    throw std::runtime_error("SHA-256 hashing failed.");
  return digest;
}

std::string sha256Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(64);
  for (std::uint8_t b : sha256(bytes)) {
    // High half first: byte 0xa7 gives "a", then "7".
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 15]);
  }
  return text;
}

Sha256Stream::Sha256Stream() {
  EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  // Stored before the check, as the context is below, so the destructor can release whatever was
  // obtained.
  algorithm = md;
  if (md == nullptr) {
    failed = Sha256Step::open;
    return;
  }
  if (EVP_MD_get_size(md) != int(Sha256Digest{}.size())) {
    failed = Sha256Step::size;
    return;
  }
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  context = ctx;
  if (ctx == nullptr || EVP_DigestInit_ex(ctx, md, nullptr) != 1) failed = Sha256Step::create;
}

Sha256Stream::~Sha256Stream() {
  // Both OpenSSL calls accept null, which an early return in the constructor leaves behind.
  EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context));
  EVP_MD_free(static_cast<EVP_MD*>(algorithm));
}

bool Sha256Stream::update(const void* data, std::size_t size) {
  if (failed != Sha256Step::none) return false;
  if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context), data, size) != 1) {
    failed = Sha256Step::update;
    return false;
  }
  return true;
}

// Call once, after the last update: OpenSSL takes no more data into a finalised context, and
// success leaves `failed` at none.
bool Sha256Stream::finish(Sha256Digest& digest) {
  if (failed != Sha256Step::none) return false;
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context), digest.data(), &length) != 1 ||
      length != digest.size()) {
    failed = Sha256Step::finish;
    return false;
  }
  return true;
}

}  // namespace pelk
