/*
 * Replaces each "[[singular|plural]]" choice in a formatted text by the form its number calls for.
 * The output is built from left to right, and the number is looked for at the end of what has been
 * written so far.
 */
#include "i18n/count_forms.hpp"

#include <cmath>
#include <cstdlib>

namespace pelk {

namespace {

constexpr std::string_view kOpen = "[[";
constexpr std::string_view kClose = "]]";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of the last number in `text`, if any. A comma between digits is a decimal mark.
bool lastNumber(std::string_view text, double& value) {
  std::size_t end = text.size();
  while (end > 0 && !isDigit(text[end - 1])) --end;
  if (end == 0) return false;
  std::size_t start = end;
  // Walks back over digits, taking a mark just when a digit stands before it: "2,5 m" gives 2.5.
  while (start > 0 &&
         (isDigit(text[start - 1]) || ((text[start - 1] == '.' || text[start - 1] == ',') &&
                                       start >= 2 && isDigit(text[start - 2]))))
    --start;
  std::string digits(text.substr(start, end - start));
  for (char& c : digits)
    if (c == ',') c = '.';
  value = std::strtod(digits.c_str(), nullptr);
  if (start > 0 && text[start - 1] == '-') value = -value;
  return true;
}

}  // namespace

bool singularCount(double count, std::int32_t language) {
  const double size = std::fabs(count);
  // The sign does not count. 1.5 is singular in French and plural in English; so is 0.
  return language == 1 ? size == 1.0 : size < 2.0;
}

bool hasCountForms(std::string_view text) { return text.find(kOpen) != std::string_view::npos; }

std::string withCountForms(std::string_view text, std::int32_t language) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find(kOpen, at);
    if (open == std::string_view::npos) break;
    const std::size_t first = open + kOpen.size();
    const std::size_t close = text.find(kClose, first);
    // An opening without its closing ends the loop, and the rest is copied as it stands.
    if (close == std::string_view::npos) break;
    const std::size_t bar = text.substr(first, close - first).find('|');
    if (bar == std::string_view::npos) {
      // Brackets that hold no choice are plain text.
      out.append(text.substr(at, close + kClose.size() - at));
      at = close + kClose.size();
      continue;
    }
    out.append(text.substr(at, open - at));
    double count = 0.0;
    // With no number found, `singular` is false and the plural is taken.
    const bool singular = lastNumber(out, count) && singularCount(count, language);
    // `bar` counts from `first`: in "[[a|bc]]" first is 2, close 6 and bar 1, so the plural starts
    // at 4 with length 2.
    out.append(singular ? text.substr(first, bar)
                        : text.substr(first + bar + 1, close - first - bar - 1));
    at = close + kClose.size();
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace pelk
