#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace pelk {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);
// The text with each byte that does not begin a well-formed character replaced by U+FFFD.
std::string replaceInvalidUtf8(std::string_view text);

// The longest prefix of at most maxBytes bytes that ends on a code-point boundary.
std::string cutUtf8(std::string_view text, std::size_t maxBytes);

}  // namespace pelk
