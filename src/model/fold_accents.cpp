#include "model/fold_accents.hpp"

namespace pelk {
namespace {

// The second byte of a two-byte UTF-8 sequence after 0xC3, and its plain letter; 0 for none.
char plainLetter(unsigned char second) {
  switch (second) {
    case 0x89: case 0xA9: case 0x88: case 0xA8: case 0x8A: case 0xAA: case 0x8B: case 0xAB:
      return 'e';  // É é È è Ê ê Ë ë
    case 0x80: case 0xA0: case 0x82: case 0xA2: case 0x84: case 0xA4:
      return 'a';  // À à Â â Ä ä
    case 0x87: case 0xA7:
      return 'c';  // Ç ç
    case 0x8E: case 0xAE: case 0x8F: case 0xAF:
      return 'i';  // Î î Ï ï
    case 0x94: case 0xB4: case 0x96: case 0xB6:
      return 'o';  // Ô ô Ö ö
    case 0x99: case 0xB9: case 0x9B: case 0xBB: case 0x9C: case 0xBC:
      return 'u';  // Ù ù Û û Ü ü
    default:
      return 0;
  }
}

}  // namespace

std::string foldAccents(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (static_cast<unsigned char>(c) == 0xC3 && i + 1 < text.size()) {
      if (const char plain = plainLetter(static_cast<unsigned char>(text[i + 1]))) {
        c = plain;
        ++i;
      }
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    folded.push_back(c);
  }
  return folded;
}

}  // namespace pelk
