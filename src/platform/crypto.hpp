#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelk {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::string_view bytes);
// Lowercase hexadecimal, 64 characters.
std::string sha256Hex(std::string_view bytes);

// The step of an incremental hash that failed, so that callers can say what went wrong.
enum class Sha256Step { none, open, size, create, update, finish };

// An incremental SHA-256 over data handed in pieces. The constructor opens the algorithm and
// creates the hash; `failed` names the first step that did not work (then nothing more is
// hashed). The library objects are released on every path.
struct Sha256Stream {
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  // False (and `failed` = update) when the library refuses the bytes.
  bool update(const void* data, std::size_t size);
  // The digest of everything handed in; false (and `failed` = finish) when it cannot be formed.
  bool finish(Sha256Digest& digest);

  Sha256Step failed = Sha256Step::none;
  void* algorithm = nullptr;  // the library's digest method
  void* context = nullptr;    // the library's hash object
};

}  // namespace pelk
