#include "i18n/count_forms.hpp"

#include <gtest/gtest.h>

namespace pelk {
namespace {

// The number a word counts is the last one before it, decimals and signs included; a text with
// no number or no complete choice is left to read plainly.
TEST(CountForms, EachChoiceFollowsTheLastNumberBeforeIt) {
  constexpr std::int32_t french = 0;
  constexpr std::int32_t english = 1;
  struct Case {
    const char* text;
    std::int32_t language;
    const char* shown;
  };
  const Case cases[] = {
      {"1.50 [[million|millions]] de mailles", french, "1.50 million de mailles"},
      {"1,99 [[million|millions]]", french, "1,99 million"},
      {"2.00 [[million|millions]]", french, "2.00 millions"},
      {"-1 [[degree|degrees]]", english, "-1 degree"},
      {"1.5 [[degree|degrees]]", english, "1.5 degrees"},
      {"Region 12: 1 [[wall|walls]], 10 [[object|objects]]", english,
       "Region 12: 1 wall, 10 objects"},
      {"[[Path|Paths]] shown", english, "Paths shown"},
      {"1 [[path without end", english, "1 [[path without end"},
      {"1 [[path]] and 2 [[a|b]]", english, "1 [[path]] and 2 b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(withCountForms(c.text, c.language), c.shown);
  }
}

}  // namespace
}  // namespace pelk
