// A linter of the translation data: every row is checked against the writing conventions of the
// French interface, so a new or edited row that breaks one fails here with its key.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/format_placeholders.hpp"
#include "i18n/message_rules.hpp"
#include "i18n/translation.hpp"
#include "i18n/translation_table.hpp"
#include "platform/utf8.hpp"

namespace pelk {
namespace {

using Row = std::pair<const std::string, std::string>;

// The only characters beyond ASCII that the interface font is built with.
const std::set<char32_t> kFrenchExtraCharacters = {U'é', U'è', U'à', U'É', U'’', U'ê', U'ç', U'ô',
                                                   U'â', U'À', U'î', U'…', U'·', U'—', U'×', U'Î',
                                                   U'È', U'œ', U'«', U'»', U'Â', U'°', U'Ê', U'²'};

std::vector<char32_t> decode(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

bool isLetter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
         (c >= 0xC0 && c <= 0x24F && c != U'×');
}
bool isUpper(char32_t c) {
  return (c >= U'A' && c <= U'Z') || c == U'É' || c == U'À' || c == U'Î' || c == U'È' ||
         c == U'Â' || c == U'Ê';
}

// The part of a label before its identifier; the identifier is not French.
std::string_view visiblePart(std::string_view text) { return text.substr(0, text.find("##")); }

// Placeholders replaced by one neutral character, so punctuation next to them reads plainly.
std::string withoutPlaceholders(std::string_view text, std::string_view key) {
  std::string out;
  std::size_t at = 0;
  if (isFormatText(key)) {
    for (const Placeholder& h : findPlaceholders(text, placeholderStyle(key))) {
      out.append(text.substr(at, h.offset - at));
      out += h.literalPercent ? "%" : "0";
      at = h.offset + h.length;
    }
  }
  out.append(text.substr(at));
  return out;
}

std::size_t leadingBlanks(std::string_view s) {
  const std::size_t n = s.find_first_not_of(' ');
  return n == std::string_view::npos ? s.size() : n;
}
std::size_t trailingBlanks(std::string_view s) {
  const std::size_t n = s.find_last_not_of(' ');
  return n == std::string_view::npos ? s.size() : s.size() - 1 - n;
}

std::set<std::u32string> wordsOf(std::string_view text) {
  std::set<std::u32string> words;
  std::u32string word;
  for (const char32_t c : decode(text)) {
    if (isLetter(c)) {
      word += c;
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  if (!word.empty()) words.insert(word);
  return words;
}

// Words that start with a capital, other than the first word of a sentence and acronyms,
// and that the other text does not hold as they are (names such as Pelk or Debye).
int capitalisedWords(std::string_view text, std::string_view other) {
  const std::vector<char32_t> cps = decode(text);
  int count = 0;
  bool sentenceStart = true;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    if (!isLetter(c)) {
      if (c == U'.' || c == U'?' || c == U'!' || c == U':' || c == U'|' || c == U'(' || c == U'/' ||
          c == U'—' || c == U'«' || c == U'·' || c == U';')
        sentenceStart = true;
      continue;
    }
    if (i > 0 && isLetter(cps[i - 1])) continue;
    std::size_t end = i;
    bool acronym = true;
    std::u32string word;
    while (end < cps.size() && (isLetter(cps[end]) || (cps[end] >= U'0' && cps[end] <= U'9'))) {
      if (end > i && isLetter(cps[end]) && !isUpper(cps[end])) acronym = false;
      if (isLetter(cps[end])) word += cps[end];
      ++end;
    }
    // A single capital is no acronym, unless it is an elided article of one ("D'ONDES").
    if (end - i == 1 && !(end < cps.size() && (cps[end] == U'\'' || cps[end] == U'’')))
      acronym = false;
    if (isUpper(c) && !sentenceStart && !acronym) {
      if (!wordsOf(other).contains(word)) ++count;
    }
    sentenceStart = false;
    i = end - 1;
  }
  return count;
}

// The text from the blank before `end` up to `end`.
std::string wordEndingAt(const std::string& text, std::size_t end) {
  const std::size_t blank = end == 0 ? std::string::npos : text.find_last_of(' ', end - 1);
  const std::size_t from = blank == std::string::npos ? 0 : blank + 1;
  return text.substr(from, end - from);
}

// A short name (A, B, Rx) or a number: what a hyphen may separate.
bool isValueLike(std::string_view word) {
  if (word.empty()) return false;
  if (word.find_first_of("0123456789") != std::string_view::npos) return true;
  return decode(word).size() <= 2;
}

std::vector<std::string> conventionFaults(const std::string& key, const std::string& french) {
  std::vector<std::string> faults;
  auto fault = [&](std::string what) { faults.push_back(std::move(what)); };

  if (french.empty()) fault("empty French text");
  if (french.size() > 480) fault("French text longer than 480 bytes");
  if (!isValidUtf8(french)) fault("not UTF-8");
  for (const char32_t c : decode(french)) {
    if (c == U'\t' || c == U'\n' || c == U'\r' || c == U'"') fault("tab, line break or \"");
    if (c >= 0x80 && !kFrenchExtraCharacters.contains(c))
      fault("character outside the interface font: U+" + fmt::format("{:04X}", unsigned(c)));
  }

  // 1. Placeholders: the same ones, in the same order; no stray % or brace.
  if (isFormatText(key)) {
    const PlaceholderStyle style = placeholderStyle(key);
    auto conversions = [&](std::string_view text) {
      std::vector<std::string> out;
      for (const Placeholder& h : findPlaceholders(text, style))
        if (!h.literalPercent) out.emplace_back(text.substr(h.offset, h.length));
      return out;
    };
    if (conversions(french) != conversions(key)) fault("placeholders differ from the key");
    std::size_t covered = 0;
    const char mark = style == PlaceholderStyle::printf ? '%' : '{';
    for (const Placeholder& h : findPlaceholders(french, style))
      covered += std::count(french.begin() + h.offset, french.begin() + h.offset + h.length, mark);
    if (std::count(french.begin(), french.end(), mark) != static_cast<long>(covered))
      fault("a stray format character");
    if (style == PlaceholderStyle::brace) {
      try {
        (void)fmt::vformat(french, fmt::make_format_args(1.5, 2.5, 3.5, 4.5, 5.5));
      } catch (const fmt::format_error& e) {
        fault(std::string("does not format: ") + e.what());
      }
    }
  } else if (isFormatText(french)) {
    fault("placeholders in the text of a plain key");
  }

  // 2. Blanks at both ends; a fragment starting with ";" gains the French blank.
  const std::size_t lead = leadingBlanks(key) + (key.starts_with(';') ? 1 : 0);
  if (leadingBlanks(french) != lead) fault("leading blanks differ");
  if (trailingBlanks(french) != trailingBlanks(key)) fault("trailing blanks differ");

  // Identifiers after ## are kept byte for byte.
  if (const std::size_t id = key.find("##"); id != std::string::npos) {
    const std::string_view suffix = std::string_view(key).substr(id);
    if (!std::string_view(french).ends_with(suffix) ||
        visiblePart(french).size() != french.size() - suffix.size())
      fault("identifier part changed");
  }

  const std::string shown = withoutPlaceholders(visiblePart(french), key);
  const std::string keyShown = withoutPlaceholders(visiblePart(key), key);

  // 3. A blank before : ; ? (times, ratios and addresses aside).
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const char c = shown[i];
    if (c != ':' && c != ';' && c != '?') continue;
    if (i > 0 && shown[i - 1] == ' ') continue;
    if (c == ':' && shown.substr(i).starts_with("://")) continue;
    if (c == ':' && i > 0 && i + 1 < shown.size() && std::isdigit((unsigned char)shown[i - 1]) &&
        std::isdigit((unsigned char)shown[i + 1]))
      continue;
    fault(std::string("no blank before '") + c + "'");
  }

  // 4. Guillemets with blanks inside; 6. apostrophes of one kind, between letters.
  const std::vector<char32_t> cps = decode(shown);
  bool ascii = false, typographic = false;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    if (c == U'«' && (i + 1 == cps.size() || cps[i + 1] != U' ')) fault("no blank after «");
    if (c == U'»' && (i == 0 || cps[i - 1] != U' ')) fault("no blank before »");
    if (c == U'\'' || c == U'’') {
      (c == U'\'' ? ascii : typographic) = true;
      const bool before = i > 0 && isLetter(cps[i - 1]);
      const bool after = i + 1 < cps.size() && (isLetter(cps[i + 1]) || cps[i + 1] == U'0');
      if (!before || !after) fault("a quotation mark that is not an apostrophe");
    }
  }
  if (ascii && typographic) fault("both kinds of apostrophe");
  if (std::count(cps.begin(), cps.end(), U'«') != std::count(cps.begin(), cps.end(), U'»'))
    fault("unbalanced guillemets");

  // 5. A trailing "..." stays "..." or becomes "…"; a spaced hyphen only between short values.
  if (key.ends_with("...") && !french.ends_with("...") && !french.ends_with("…"))
    fault("the trailing ellipsis was lost");
  for (std::size_t at = shown.find(" - "); at != std::string::npos;
       at = shown.find(" - ", at + 1)) {
    const std::string before = wordEndingAt(shown, at);
    const std::size_t to = shown.find_first_of(" ,;:.)", at + 3);
    const std::string after =
        shown.substr(at + 3, to == std::string::npos ? std::string::npos : to - at - 3);
    // A minus sign before a separator ("Dark - | ...") separates nothing.
    const bool joinsWords = !after.empty() && std::isalpha(static_cast<unsigned char>(after[0]));
    if (joinsWords && (!isValueLike(before) || !isValueLike(after)))
      fault("a spaced hyphen between words");
  }

  // 7. Sentence case: the first letter keeps its case; no capitals the English did not have.
  if (!shown.empty() && !keyShown.empty() && std::isalpha((unsigned char)keyShown[0])) {
    const std::vector<char32_t> k = decode(keyShown);
    const std::string_view firstWord = std::string_view(shown).substr(0, shown.find(' '));
    const bool acronym =
        firstWord.size() > 1 && std::all_of(firstWord.begin(), firstWord.end(), [](char c) {
          return std::isupper(static_cast<unsigned char>(c));
        });
    if (isLetter(cps.front()) && !acronym && isUpper(k.front()) != isUpper(cps.front()))
      fault("the first letter changed case");
  }
  if (capitalisedWords(shown, keyShown) > capitalisedWords(keyShown, shown))
    fault("capitals beyond sentence case");

  // 8. Units and signs.
  static const std::regex feet(R"((^|[^A-Za-z])ft($|[^A-Za-z]))");
  static const std::regex times(R"((^|[^A-Za-z0-9])x[0-9])");
  if (std::regex_search(shown, feet)) fault("\"ft\" instead of \"pi\"");
  if (std::regex_search(shown, times)) fault("a multiplying x instead of ×");
  if (shown.find('#') != std::string::npos) fault("\"#\" instead of \"n°\"");

  // 9. Decimal commas in literal numbers; version numbers keep their point.
  static const std::regex decimal(R"([0-9]\.[0-9])");
  for (std::sregex_iterator m(shown.begin(), shown.end(), decimal), end; m != end; ++m) {
    const std::size_t at = static_cast<std::size_t>(m->position());
    const std::string number = wordEndingAt(shown, at + 3);
    if (key.find("New in " + number) == std::string::npos) fault("a decimal point in " + number);
  }
  return faults;
}

TEST(TranslationTable, EveryRowFollowsTheFrenchConventions) {
  for (const Row& row : translationTable()) {
    for (const std::string& f : conventionFaults(row.first, row.second))
      ADD_FAILURE() << f << "\n  key:    \"" << row.first << "\"\n  French: \"" << row.second
                    << "\"";
  }
}

}  // namespace
}  // namespace pelk

namespace pelk {
namespace {

TEST(TranslationTable, HoldsTheWholeVocabularyAndEveryRuleTemplate) {
  EXPECT_EQ(translationTable().size(), 3336u);
  // Every message template has its French text, so every rule exists.
  ASSERT_EQ(messageRules().size(), 232u);
  int sourceRules = 0;
  for (const MessageRule& rule : messageRules())
    if (rulePatternText(rule.pattern) == "Source\\ ([-+0-9.eE]+)") ++sourceRules;
  EXPECT_EQ(sourceRules, 2) << "\"Source %d\" and \"Source {}\" give the same rule";
  for (const char* key : {"Size column to fit###SizeOne", "Size all columns to fit###SizeAll",
                          "Size all columns to default###SizeAll", "Reset order###ResetOrder",
                          "(Main menu bar)", "(Popup)", "(Untitled)", "Open '%s'",
                          "Copy Link###CopyLink", kAboutCreditLine, kAboutLegalNotice})
    EXPECT_EQ(translationTable().count(std::string_view(key)), 1u) << key;
  // The curved-illumination note is keyed with the space its English text needs.
  const std::string note =
      "Bounded wave fit with up to 32 directions: checked at sampled material points. Very close "
      "sources may be refused. Receiver values contain only this local object's scattered field; "
      "direct waves, exterior reflections and object feedback are excluded.";
  EXPECT_EQ(translationTable().count(note), 1u);
  std::string typo = note;
  typo.replace(typo.find("up to 32"), 8, "up to32");
  EXPECT_EQ(translationTable().count(typo), 0u);
}

TEST(TranslationTable, LinterCatchesEachKindOfFault) {
  struct Case {
    const char* key;
    const char* french;
  };
  const Case cases[] = {
      {"Grid %d x %d", "Grille %d x %s"},
      {"Walls: %d", "Murs : %d%"},
      {"Prepared {} / {} objects", "{} objets préparés"},
      {"Note: ", "Annotation :"},
      {" (hidden)", "(masqué)"},
      {"Save before closing?", "Enregistrer avant de fermer?"},
      {"Open '%s'", "Ouvrir '%s'"},
      {"Open '%s'", "Ouvrir «%s»"},
      {"Don't save", "Ne pas enregistrer l'aperçu l’actuel"},
      {"Grid resolution", "Résolution De Grille"},
      {"Width / ft", "Largeur / ft"},
      {"Wall #%d", "Mur #%d"},
      {"Contrast x%g", "Contraste x%g"},
      {"2.4 GHz", "2.4 GHz"},
      {"Name##receiver", "Nom##récepteur"},
      {"Save as...", "Enregistrer sous"},
      {"Preview ready - paused", "Aperçu prêt - en pause"},
      {"Cancel", "Annuler\t"},
      {"Cancel", "Annuler ù"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " -> " + c.french);
    EXPECT_FALSE(conventionFaults(c.key, c.french).empty());
  }
}

}  // namespace
}  // namespace pelk
