/*
 * Locates the placeholders of a format text so that other code can cut the text around them.
 * placeholderStyle picks one syntax for the whole text, and findPlaceholders then scans left to
 * right for that syntax only, measuring printf conversions with printfLength. Results come in text
 * order and never overlap.
 */
#include "i18n/format_placeholders.hpp"

namespace pelk {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length of a printf conversion starting at text[at] == '%', or 0 when there is none.
std::size_t printfLength(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  while (i < text.size() && (text[i] == '+' || text[i] == '0')) ++i;
  while (i < text.size() && isDigit(text[i])) ++i;
  if (i < text.size() && text[i] == '.') {
    const std::size_t digits = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    // A point needs digits after it: "%.2f" gives 4, while "%.f" gives 0 and stays plain text.
    if (i == digits) return 0;
  }
  if (i < text.size() && text[i] == 'z') ++i;
  if (i < text.size() && isLetter(text[i])) return i + 1 - at;
  return 0;
}

}  // namespace

PlaceholderStyle placeholderStyle(std::string_view text) {
  return text.find("{}") != std::string_view::npos || text.find("{:") != std::string_view::npos
             ? PlaceholderStyle::brace
             : PlaceholderStyle::printf;
}

std::vector<Placeholder> findPlaceholders(std::string_view text, PlaceholderStyle style) {
  std::vector<Placeholder> found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (style == PlaceholderStyle::brace) {
      if (text[i] != '{') continue;
      if (text.substr(i).starts_with("{}")) {
        found.push_back({i, 2, false, false});
        ++i;
      } else if (text.substr(i).starts_with("{:")) {
        const std::size_t close = text.find('}', i);
        // A "{:" that is never closed ends the scan; what was found before it is kept.
        if (close == std::string_view::npos) break;
        found.push_back({i, close + 1 - i, false, false});
        i = close;
      }
      continue;
    }
    if (text[i] != '%') continue;
    // Both signs are consumed here, otherwise the second one in "%%d" would start a conversion.
    if (i + 1 < text.size() && text[i + 1] == '%') {
      found.push_back({i, 2, true, false});
      ++i;
      continue;
    }
    if (const std::size_t n = printfLength(text, i); n > 0) {
      const char conversion = text[i + n - 1];
      found.push_back({i, n, false, conversion == 's' || conversion == 'c'});
      // Stops on the conversion letter; the loop's ++i then steps past it.
      i += n - 1;
    }
  }
  return found;
}

bool isFormatText(std::string_view text) {
  return !findPlaceholders(text, placeholderStyle(text)).empty();
}

}  // namespace pelk
