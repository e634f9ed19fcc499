/*
 * Checks, repairs and shortens UTF-8 text. Checking and repairing walk the bytes with the same
 * decoder, so text that passes the check is copied unchanged by the repair. Cutting looks only at
 * the bytes around the limit and does not validate.
 */
#include "platform/utf8.hpp"

#include <cstdint>

namespace pelk {

namespace {

// The length of the well-formed character at the start of p..end, or 0 when it is not one.
std::size_t characterLength(const std::uint8_t* p, const std::uint8_t* end) {
  const std::uint8_t lead = *p;
  if (lead < 0x80) return 1;
  int extra;
  std::uint32_t code, minimum;
  if ((lead & 0xE0) == 0xC0) extra = 1, code = lead & 0x1F, minimum = 0x80;
  else if ((lead & 0xF0) == 0xE0) extra = 2, code = lead & 0x0F, minimum = 0x800;
  else if ((lead & 0xF8) == 0xF0) extra = 3, code = lead & 0x07, minimum = 0x10000;
  else return 0;
  // A three-byte lead with only two bytes left gives 2 <= 2 and is refused before the loop could
  // read past the end.
  if (end - p <= extra) return 0;
  for (int i = 1; i <= extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (p[i] & 0x3F);
  }
  // C0 AF decodes to 0x2F, below the two-byte minimum of 0x80, so the overlong form is refused.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return std::size_t(extra) + 1;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const std::size_t n = characterLength(p, end);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

std::string replaceInvalidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const std::size_t n = characterLength(p, end);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so a valid character right after a bad byte is kept.
      ++p;
    } else {
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
    }
  }
  return out;
}

std::string cutUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // The text is longer than maxBytes here, so text[cut] exists. For the bytes 61 C3 A9 and a limit
  // of 2, A9 is a continuation byte and the cut moves back to 1.
  std::size_t cut = maxBytes;
  // Step back over continuation bytes so the cut lands before a lead byte.
  while (cut > 0 && (static_cast<std::uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut));
}

}  // namespace pelk
