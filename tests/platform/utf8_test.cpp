/*
 * Runs three UTF-8 functions over tables of byte strings. The validator isValidUtf8 is checked
 * against known good and bad sequences first, and then serves as a check on what
 * replaceInvalidUtf8 and cutUtf8 return.
 */
#include "platform/utf8.hpp"

#include <gtest/gtest.h>

namespace pelk {
namespace {

TEST(Utf8, RecognisesWellFormedText) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"ascii", "Salon", true},
      {"two-byte", "Séjour", true},
      {"three-byte", "\xE2\x82\xAC", true},
      {"four-byte", "\xF0\x9F\x93\xB6", true},
      {"lone continuation", "\x80", false},
      {"truncated", "\xC3", false},
      {"overlong slash", "\xC0\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isValidUtf8(c.text), c.valid);
  }
}

TEST(Utf8, ReplacesEachBadByteAndKeepsTheCharactersAround) {
  // This is U+FFFD in UTF-8. One mark stands for each bad byte, not for each bad sequence, so the
  // three bytes ED A0 80 become three marks.
  const std::string mark = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"well formed", "S\xC3\xA9jour \xF0\x9F\x93\xB6", "S\xC3\xA9jour \xF0\x9F\x93\xB6"},
      {"a Latin-1 byte", "Caf\xE9.pelk", "Caf" + mark + ".pelk"},
      {"truncated at the end", "ab\xE2\x82", "ab" + mark + mark},
      {"overlong", "\xC0\xAFx", mark + mark + "x"},
      {"surrogate", "\xED\xA0\x80", mark + mark + mark},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shown = replaceInvalidUtf8(c.text);
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(isValidUtf8(shown));
  }
}

TEST(Utf8, CutNeverSplitsACharacter) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xB6";  // a é € 📶 : 1+2+3+4 bytes
  struct Case {
    std::size_t limit;
    std::size_t kept;
  };
  // Characters end at bytes 1, 3, 6 and 10, and the kept size is the last such end within the
  // limit, or 0. A limit of 5 falls inside the euro sign and keeps 3.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3},
                        {6, 6}, {7, 6}, {9, 6}, {10, 10}, {50, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    std::string cut = cutUtf8(text, c.limit);
    EXPECT_EQ(cut.size(), c.kept);
    EXPECT_TRUE(isValidUtf8(cut));
  }
}

}  // namespace
}  // namespace pelk
