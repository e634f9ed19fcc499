#pragma once
// The English-to-French table and the cache of the texts it does not hold, for the code that
// reads them whole; "i18n/translation.hpp" translates one text.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/fnv_hash.hpp"

namespace pelk {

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

}  // namespace pelk
