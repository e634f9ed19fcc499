/*
 * Exercises translate() by comparing pointers as well as text, because the address tells where a
 * result lives: the caller's own string in English, the translation table for a known key in
 * French, or the translation cache for any other text. The tests expect to start in French and set
 * interfaceLanguage to 1 for English. The cache is shared state that outlives a test, so sizes are
 * compared with a count taken just before or after an explicit emptying. Only
 * resetFrameTextCaches() is expected to shrink it, which is why pointers handed out within a frame
 * stay usable.
 */
#include "i18n/translation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "french_fixture.hpp"
#include "i18n/translation_table.hpp"
#include "model/fnv_hash.hpp"

namespace pelk {
namespace {

using TranslateLookup = FrenchInterface;

// These are the well-known 64-bit FNV-1a digests. Empty input leaves the offset basis untouched,
// so the first line checks the starting value alone.
TEST(Fnv1a, KnownDigests) {
  EXPECT_EQ(fnv1aBytes(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(fnv1aBytes("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(fnv1aBytes("foobar"), 0x85944171f73967e8ull);
}

TEST_F(TranslateLookup, NullStaysNullInBothLanguages) {
  EXPECT_EQ(translate(nullptr), nullptr);
  interfaceLanguage = 1;
  EXPECT_EQ(translate(nullptr), nullptr);
}

// One text is a table key and the other fits a message rule, so both French paths are shown to be
// skipped in English.
TEST_F(TranslateLookup, EnglishReturnsTheCallersPointerAndCachesNothing) {
  interfaceLanguage = 1;
  const std::size_t cached = translationCache().size();
  const std::string key = "Cancel";
  const std::string message = "Wall 17 reflection";
  EXPECT_EQ(translate(key.c_str()), key.c_str());
  EXPECT_EQ(translate(message.c_str()), message.c_str());
  EXPECT_EQ(translationCache().size(), cached);
}

// A trailing blank makes a different key: "Room" and "Room " each have a row. Different keys may
// share one French text, as "Cancel" and "Undo" do.
TEST_F(TranslateLookup, TableKeysGiveTheTableTextsWholeAndCaseSensitive) {
  struct Case {
    const char* english;
    const char* french;
  };
  const Case cases[] = {
      {"Cancel", "Annuler"},
      {"Undo", "Annuler"},
      {"Save before closing?", "Enregistrer avant de fermer ?"},
      {"Obstacle", "Obstacle"},
      {"Obstacle ", "Obstacle "},
      {"Room", "Pièce"},
      {"Room ", "Pièce "},
      {"Name##receiver", "Nom##receiver"},
      {"%s reflection", "Réflexion %s"},
      {"Pelk error", "Erreur PELK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    const char* first = translate(c.english);
    EXPECT_STREQ(first, c.french);
    EXPECT_EQ(translate(c.english), first);
    const auto hit = translationTable().find(std::string_view(c.english));
    ASSERT_NE(hit, translationTable().end());
    EXPECT_EQ(first, hit->second.c_str()) << "must point into the table, not the cache";
  }
  EXPECT_EQ(translationTable().count(std::string_view("cancel")), 0u);
}

TEST_F(TranslateLookup, SwitchingLanguagesKeepsTheTablePointers) {
  const char* before = translate("Grid resolution");
  interfaceLanguage = 1;
  EXPECT_STREQ(translate("Grid resolution"), "Grid resolution");
  interfaceLanguage = 0;
  EXPECT_EQ(translate("Grid resolution"), before);
}

// The result must differ from the caller's pointer even when the text is unchanged, so that it can
// outlive the caller's string.
TEST_F(TranslateLookup, EmptyAndUnknownTextsLiveInTheCache) {
  const std::string empty;
  const char* shownEmpty = translate(empty.c_str());
  EXPECT_STREQ(shownEmpty, "");
  EXPECT_NE(shownEmpty, empty.c_str());

  const std::string unknown = "Kitchen counter 4 is 2.5 m long";
  // Counted after the empty text was looked up, so the growth of one below belongs to the unknown
  // text alone.
  const std::size_t cached = translationCache().size();
  const char* first = translate(unknown.c_str());
  EXPECT_STREQ(first, unknown.c_str());
  EXPECT_NE(first, unknown.c_str());
  EXPECT_EQ(translationCache().size(), cached + 1);
  EXPECT_EQ(translate(unknown.c_str()), first);
  EXPECT_EQ(translationCache().size(), cached + 1);
}

TEST_F(TranslateLookup, RewrittenMessagesAreCachedPerDistinctText) {
  const std::size_t cached = translationCache().size();
  const char* three = translate("Wall 3 reflection");
  const char* four = translate("Wall 4 reflection");
  EXPECT_STREQ(three, "Réflexion sur le mur 3");
  EXPECT_STREQ(four, "Réflexion sur le mur 4");
  EXPECT_EQ(translationCache().size(), cached + 2);
  resetFrameTextCaches();  // frees the interned rewrite; the cached copy must survive
  EXPECT_STREQ(three, "Réflexion sur le mur 3");
  // Two entries are far below the limit, so the reset kept the cache and the same copy is found
  // again.
  EXPECT_EQ(translate("Wall 3 reflection"), three);
}

// Fills the cache with distinct untranslated texts until it holds `size` entries.
void fillCacheTo(std::size_t size) {
  // The number carries on between calls, since a text already in the cache would not make it grow.
  static int serial = 0;
  while (translationCache().size() < size) {
    const std::string text = "untranslated sample text " + std::to_string(serial++);
    translate(text.c_str());
  }
}

TEST_F(TranslateLookup, CacheIsEmptiedOnlyAboveItsLimitAndOnlyAtFrameStart) {
  // One entry above the limit forces an emptying, so the exact counts below don't depend on what
  // earlier tests left.
  fillCacheTo(kTranslationCacheLimit + 1);
  resetFrameTextCaches();
  ASSERT_EQ(translationCache().size(), 0u);

  fillCacheTo(kTranslationCacheLimit - 1);
  const std::string last = "the text that brings the cache to its limit";
  const char* atLimit = translate(last.c_str());
  ASSERT_EQ(translationCache().size(), kTranslationCacheLimit);
  // A cache exactly at its limit is kept; one more entry is needed before a reset empties it.
  resetFrameTextCaches();
  EXPECT_EQ(translationCache().size(), kTranslationCacheLimit);
  EXPECT_EQ(translate(last.c_str()), atLimit);

  // Growing past the limit in the middle of a frame leaves earlier results valid.
  const std::string over = "the text that takes the cache past its limit";
  const char* pastLimit = translate(over.c_str());
  EXPECT_EQ(translationCache().size(), kTranslationCacheLimit + 1);
  EXPECT_STREQ(atLimit, last.c_str());
  EXPECT_STREQ(pastLimit, over.c_str());
  resetFrameTextCaches();
  EXPECT_EQ(translationCache().size(), 0u);
}

TEST_F(TranslateLookup, InternedTextsLiveUntilTheNextFrameStart) {
  std::vector<const char*> kept;
  std::vector<std::string> expected;
  for (int i = 0; i < 2000; ++i) {
    expected.push_back("interned " + std::to_string(i));
    kept.push_back(internText(expected.back()));
  }
  // Compared only after all 2000 calls, so a store that moved its texts while growing would fail
  // here.
  for (std::size_t i = 0; i < kept.size(); ++i) ASSERT_STREQ(kept[i], expected[i].c_str());
}

}  // namespace
}  // namespace pelk
