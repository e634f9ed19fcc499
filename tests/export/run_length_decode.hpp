#pragma once
// The reader's side of PDF's RunLengthDecode, to check what the writer's pages hold.
#include <cstdint>
#include <string>

namespace pelk::test {

// `ended` tells that the end-of-data byte closed the data exactly.
inline std::string decodeRunLength(const std::string& encoded, bool& ended) {
  std::string out;
  ended = false;
  for (std::size_t p = 0; p < encoded.size();) {
    const int length = std::uint8_t(encoded[p++]);
    if (length == 128) {
      ended = p == encoded.size();
      break;
    }
    if (length < 128) {
      out.append(encoded, p, std::size_t(length) + 1);
      p += std::size_t(length) + 1;
    } else {
      out.append(std::size_t(257 - length), encoded.at(p++));
    }
  }
  return out;
}

}  // namespace pelk::test
