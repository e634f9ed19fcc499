#include "export/run_length.hpp"

#include <cstddef>

namespace pelk {

namespace {

constexpr std::size_t kMaxPacketBytes = 128;
constexpr char kEndOfData = char(128);

// Equal bytes starting at p, at most one packet's worth.
std::size_t runAt(std::string_view bytes, std::size_t p) {
  std::size_t r = 1;
  while (p + r < bytes.size() && r < kMaxPacketBytes && bytes[p + r] == bytes[p]) ++r;
  return r;
}

bool threeEqualAt(std::string_view bytes, std::size_t q) {
  return q + 2 < bytes.size() && bytes[q] == bytes[q + 1] && bytes[q] == bytes[q + 2];
}

}  // namespace

std::string encodeRunLength(std::string_view bytes) {
  std::string out;
  // Literal data grows by one byte in 128; runs only shrink it.
  out.reserve(bytes.size() + bytes.size() / kMaxPacketBytes + 2);
  std::size_t p = 0;
  while (p < bytes.size()) {
    const std::size_t r = runAt(bytes, p);
    if (r >= 3) {
      out.push_back(char(257 - r));
      out.push_back(bytes[p]);
      p += r;
      continue;
    }
    std::size_t q = p + r;
    while (q < bytes.size() && q - p < kMaxPacketBytes && !threeEqualAt(bytes, q)) ++q;
    out.push_back(char(q - p - 1));
    out.append(bytes.substr(p, q - p));
    p = q;
  }
  out.push_back(kEndOfData);
  return out;
}

}  // namespace pelk
