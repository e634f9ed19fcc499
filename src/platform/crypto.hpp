#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelk {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::string_view bytes);
// Lowercase hexadecimal, 64 characters.
std::string sha256Hex(std::string_view bytes);

}  // namespace pelk
