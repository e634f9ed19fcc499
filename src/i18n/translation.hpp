#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/fnv_hash.hpp"

namespace pelk {

// 1 English, 0 French (the default). No other value is ever stored.
extern std::int32_t interfaceLanguage;

// The translation table hashes its keys with FNV-1a over their bytes.
struct Fnv1aHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return static_cast<std::size_t>(fnv1aBytes(text));
  }
};

struct ExactTextEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

// English text to French text. Nodes never move, so a pointer to a value stays valid until its
// entry is removed.
using TranslationMap = std::unordered_map<std::string, std::string, Fnv1aHash, ExactTextEqual>;

// The fixed English-to-French vocabulary, built before main and never changed.
const TranslationMap& translationTable();

// Translated results of texts the table does not hold, kept between frames.
const TranslationMap& translationCache();

// Above this many entries the cache is emptied at the next frame start.
inline constexpr std::size_t kTranslationCacheLimit = 8192;

// The text to display for an English text in the current language. English returns the
// caller's pointer; French returns a table text (valid for the whole process) or a cached copy
// (valid at least until the next frame start).
const char* translate(const char* text);

// Keeps the string until the next frame start and returns its characters.
const char* internText(std::string text);

// Run once per frame before any interface code: frees the interned texts and, above the limit,
// empties the translation cache.
void resetFrameTextCaches();

// The About window's author credit line and legal notice (keys of the table).
inline constexpr const char* kAboutCreditLine = "Made by the PELK developers.";
inline constexpr const char* kAboutLegalNotice =
    "Provided as is, without warranty of any kind. Radio estimates are not measurements.";

}  // namespace pelk
