#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

namespace pelk {

// printf: %d, %.2f, %+.6g, %zu, %s, %c ... and the literal %%.
// brace ({fmt}): {} and {:.2f}; a % there is a plain character.
enum class PlaceholderStyle { printf, brace };

struct Placeholder {
  std::size_t offset = 0;
  std::size_t length = 0;
  bool literalPercent = false;  // %% in a printf text
  bool textual = false;         // %s or %c
};

// Brace style when the text holds "{}" or "{:", printf style otherwise.
PlaceholderStyle placeholderStyle(std::string_view text);

std::vector<Placeholder> findPlaceholders(std::string_view text, PlaceholderStyle style);

// True for the texts that are handed to a formatter: any placeholder, %% included.
bool isFormatText(std::string_view text);

}  // namespace pelk
