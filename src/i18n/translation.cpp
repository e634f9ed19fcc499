#include "i18n/translation.hpp"

#include <deque>
#include <utility>

#include "i18n/message_rules.hpp"
#include "i18n/translation_table.hpp"

namespace pelk {

std::int32_t interfaceLanguage = 0;

namespace {

TranslationMap& cacheStore() {
  static TranslationMap cache;
  return cache;
}

// Appending to a deque never moves the strings already in it.
std::deque<std::string>& internStore() {
  static std::deque<std::string> texts;
  return texts;
}

}  // namespace

const TranslationMap& translationCache() { return cacheStore(); }

const char* translate(const char* text) {
  if (text == nullptr || interfaceLanguage == 1) return text;
  const std::string_view key(text);
  const TranslationMap& table = translationTable();
  if (const auto hit = table.find(key); hit != table.end()) return hit->second.c_str();
  TranslationMap& cache = cacheStore();
  if (const auto hit = cache.find(key); hit != cache.end()) return hit->second.c_str();
  // Texts nothing recognises are cached too, so the rules run once per distinct text.
  const char* french = translateMessage(text);
  const auto [entry, inserted] = cache.emplace(std::string(key), std::string(french));
  return entry->second.c_str();
}

const char* internText(std::string text) {
  std::deque<std::string>& store = internStore();
  store.push_back(std::move(text));
  return store.back().c_str();
}

void resetFrameTextCaches() {
  // Swapping with an empty queue releases its storage, not only its strings.
  std::deque<std::string>().swap(internStore());
  if (cacheStore().size() > kTranslationCacheLimit) TranslationMap().swap(cacheStore());
}

}  // namespace pelk
