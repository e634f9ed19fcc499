/*
 * Checks the translation of finished messages, whose numbers and names are already filled in, by
 * rules derived from pairs of English and French templates. deriveMessageRule turns such a pair
 * into a literal prefix, a pattern and a replacement, and matchRulePattern captures the variable
 * parts of a text. The first tests go through translateMessage with French set by the fixture; the
 * later ones examine rules and captures directly and run without it.
 */
#include "i18n/message_rules.hpp"

#include <gtest/gtest.h>

#include <string>

#include "french_fixture.hpp"
#include "i18n/translation.hpp"

namespace pelk {
namespace {

using MessageRewriting = FrenchInterface;

TEST_F(MessageRewriting, WorkedExamplesGiveTheirFrenchTexts) {
  struct Case {
    const char* english;
    const char* french;
  };
  // Captured text is put back untranslated, so Brick and (primary) stay as they are. Spacing comes
  // from the French template: the two blanks on each side of | become one.
  const Case cases[] = {
      {"Wall 3 reflection", "Réflexion sur le mur 3"},
      {"Receiver: 1.50, 2.25 m | height 1.20 m", "Récepteur : 1.50, 2.25 m | hauteur 1.20 m"},
      {"Receiver: Office desk", "Récepteur : Office desk"},
      {"Selected wall #4: Brick", "Mur sélectionné n°4 : Brick"},
      {"Emitter 3", "Émetteur 3"},
      {"Emitter 3 (hidden)", "Émetteur 3 (masqué)"},
      {"Emitter 3 (off)", "Émetteur 3 (off)"},
      {"Kitchen (hidden)", "Kitchen (masqué)"},
      // The earlier rule wins: its last text group captures the unit.
      {"Position: 1 / 2 / 3 m", "Position : 1 / 2 / 3 m"},
      // Signs and exponents are numbers, reinserted as written.
      {"Source power 1e-3 W | local outgoing 2.5E-4 W",
       "Puissance source 1e-3 W | sortante locale 2.5E-4 W"},
      {"Open 'plan.png'", "Ouvrir « plan.png »"},
      {"Selected direct -52.0 dBm  |  Secondary Router 2  |  Coverage -48.5 dBm",
       "Direct sélectionné -52.0 dBm | Secondaire Router 2 | Couverture -48.5 dBm"},
      // A counted word takes either form in English and the French form of its number.
      {"256 locations, 3 carriers: complex L2 change 0.42%",
       "256 positions, 3 porteuses : écart L2 complexe 0.42%"},
      {"256 locations, 1 carrier: complex L2 change 0.42%",
       "256 positions, 1 porteuse : écart L2 complexe 0.42%"},
      {"Worst unexplained AC signal 1.5e-05%", "Pire signal alternatif inexpliqué 1.5e-05%"},
      {"Paths for Router 1 (primary)", "Trajets de Router 1 (primary)"},
      {"Solving region 1 of 2, iteration 3", "Résolution de la région 1 sur 2, itération 3"},
      {"Some walls or openings are too thin for this grid. Set Grid resolution to at least 96 "
       "(3 cells across).",
       "Murs ou ouvertures trop fins. Réglez la résolution de grille au minimum à 96 "
       "(3 cells across)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    EXPECT_STREQ(translateMessage(c.english), c.french);
  }
}

TEST_F(MessageRewriting, UnrecognisedTextsComeBackAsTheCallersPointer) {
  const char* const texts[] = {
      "",
      "Room 3",                          // "Room " is too short to be a fragment
      "Wall 3 reflection (direct)",      // rules match whole messages only
      "Emitter (hidden)",                // the two fragments overlap on the blank
      "Absorbed 1,5 W | scattered 2 W",  // a comma is not part of a number
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // An equal copy would not pass: EXPECT_EQ on two char pointers compares addresses.
    EXPECT_EQ(translateMessage(text), text);
  }
}

TEST_F(MessageRewriting, AHundredKilobyteMessageReturnsUnchanged) {
  for (const std::string& lead : {std::string("Receiver: "), std::string("Open '"),
                                  std::string("Paths for "), std::string("x")}) {
    SCOPED_TRACE(lead);
    // The closing quote completes the Open '...' form, so that lead is not turned away for a
    // missing end. Length is what stops the Receiver form: with 3000 letters it is translated
    // below, with 102400 it is not.
    const std::string huge = lead + std::string(100 * 1024, 'a') + "'";
    EXPECT_EQ(translateMessage(huge.c_str()), huge.c_str());
    EXPECT_STREQ(translate(huge.c_str()), huge.c_str());
  }
  // A long name inside a message still only costs a linear scan of the text.
  const std::string named = "Receiver: " + std::string(3000, 'n');
  EXPECT_EQ(std::string(translateMessage(named.c_str())), "Récepteur : " + std::string(3000, 'n'));
}

TEST(MessageRules, DerivationEscapesLiteralsAndNumbersTheGroups) {
  struct Case {
    const char* key;
    const char* french;
    const char* prefix;
    const char* pattern;
    const char* replacement;
  };
  // The prefix is the key up to its first placeholder. %d, %zu, %.2f and {:.1f} all become the
  // same greedy number group, %s becomes a lazy text group, and %% a single %. A literal $ in the
  // French text doubles to $$, so that it cannot be read as a group reference. [[path|paths]]
  // turns into a group that captures nothing, which leaves the numbering alone, while the French
  // choice stays in the replacement.
  const Case cases[] = {
      {"   RMS %.5f | first above threshold in window: %s",
       "   RMS %.5f | premier dépassement du seuil : %s", "   RMS ",
       "\\ \\ \\ RMS\\ ([-+0-9.eE]+)\\ \\|\\ first\\ above\\ threshold\\ in\\ window:\\ (.*?)",
       "   RMS $1 | premier dépassement du seuil : $2"},
      {"256 locations, %zu carrier(s): complex L2 change %.2f%%",
       "256 positions, %zu porteuse(s) : écart L2 complexe %.2f%%", "256 locations, ",
       "256\\ locations,\\ ([-+0-9.eE]+)\\ carrier\\(s\\):\\ complex\\ L2\\ change\\ "
       "([-+0-9.eE]+)%",
       "256 positions, $1 porteuse(s) : écart L2 complexe $2%"},
      {"Selected wall #%d: %s", "Mur sélectionné n°%d : %s", "Selected wall #",
       "Selected\\ wall\\ \\#([-+0-9.eE]+):\\ (.*?)", "Mur sélectionné n°$1 : $2"},
      {"Passive fit: max epsilon error {:.1f}%, loss error {:.1f}% over 1-7 GHz.",
       "Ajustement passif : erreur max. epsilon {:.1f}%, erreur de pertes {:.1f}% sur 1-7 GHz.",
       "Passive fit: max epsilon error ",
       "Passive\\ fit:\\ max\\ epsilon\\ error\\ ([-+0-9.eE]+)%,\\ loss\\ error\\ ([-+0-9.eE]+)%"
       "\\ over\\ 1\\-7\\ GHz\\.",
       "Ajustement passif : erreur max. epsilon $1%, erreur de pertes $2% sur 1-7 GHz."},
      {"Costs $%d", "Coûte %d $", "Costs $", "Costs\\ $([-+0-9.eE]+)", "Coûte $1 $$"},
      {"Return iteration %u | %zu [[path|paths]]", "Itération de retour %u | %zu [[trajet|trajets]]",
       "Return iteration ",
       "Return\\ iteration\\ ([-+0-9.eE]+)\\ \\|\\ ([-+0-9.eE]+)\\ (?:path|paths)",
       "Itération de retour $1 | $2 [[trajet|trajets]]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const MessageRule rule = deriveMessageRule(c.key, c.french);
    EXPECT_EQ(rule.prefix, c.prefix);
    EXPECT_EQ(rulePatternText(rule.pattern), c.pattern);
    EXPECT_EQ(rule.replacement, c.replacement);
  }
}

TEST(MessageRules, EveryRuleComesFromATableTemplate) {
  const auto& rules = messageRules();
  for (const MessageRule& rule : rules) {
    SCOPED_TRACE(rule.prefix);
    // A table rule must begin with at least three bytes of literal text. The key %de in the next
    // test, which opens with a placeholder, is derived directly and is not held to this.
    EXPECT_GE(rule.prefix.size(), 3u);
    EXPECT_FALSE(rule.pattern.pieces.empty());
  }
}

TEST(MessageRules, LazyTextGroupsAndGreedyNumbersFollowRegexPriorities) {
  const MessageRule paths = deriveMessageRule("Paths for %s%s", "Trajets de %s%s");
  std::vector<std::string_view> groups;
  // The whole text must match, yet the lazy first group takes as little as it can: nothing, which
  // leaves ab to the second.
  ASSERT_TRUE(matchRulePattern(paths.pattern, "Paths for ab", groups));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], "");
  EXPECT_EQ(groups[1], "ab");

  // The French text x is a filler, since only the pattern is used here.
  const MessageRule grid = deriveMessageRule("Grid %d x %d / wavelength %.2f m", "x");
  // The groups vector is used again and must hold just the three new captures, not the two from
  // before. They are views, so the matched text has to outlive them; a literal does.
  ASSERT_TRUE(matchRulePattern(grid.pattern, "Grid 12 x 3 / wavelength -1.5e+2 m", groups));
  EXPECT_EQ(groups, (std::vector<std::string_view>{"12", "3", "-1.5e+2"}));
  // The number group can take only the 1, and the comma then meets the literal blank before m, so
  // the match fails.
  EXPECT_FALSE(matchRulePattern(grid.pattern, "Grid 12 x 3 / wavelength 1,5 m", groups));
  // After the literal blank, a number needs at least one character, and the second blank is not in
  // its set.
  EXPECT_FALSE(matchRulePattern(grid.pattern, "Grid 12 x 3 / wavelength  m", groups));

  // A number group backtracks to leave the "e" of a following literal.
  const MessageRule tail = deriveMessageRule("%de", "x");
  ASSERT_TRUE(matchRulePattern(tail.pattern, "12e", groups));
  EXPECT_EQ(groups, (std::vector<std::string_view>{"12"}));
}

}  // namespace
}  // namespace pelk
