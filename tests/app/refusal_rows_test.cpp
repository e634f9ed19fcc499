// The sentences with which the readers, the project rules and the App refuse what the user gave
// them: each one, as the user meets it (its guidance where the error report has one), has its
// French row. The sentences are found in the source tree: the string literals thrown as standard
// exceptions or handed to a refusal helper, and the named texts passed there.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/error_report.hpp"
#include "i18n/translation_table.hpp"
#include "platform/safe_file.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

bool isWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The source without its comments, each string literal replaced by a mark that indexes its text
// in `literals` (escapes read).
std::string withMarkedLiterals(const std::string& source, std::vector<std::string>& literals) {
  std::string out;
  for (std::size_t i = 0; i < source.size();) {
    if (source.compare(i, 2, "//") == 0) {
      i = source.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (source.compare(i, 2, "/*") == 0) {
      i = source.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
      continue;
    }
    // A character literal ('"' or ')' among them), not the separator of a number's digits.
    if (source[i] == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(source[i - 1])))) {
      i = source.find('\'', i + (source[i + 1] == '\\' ? 3 : 2));
      if (i == std::string::npos) break;
      ++i;
      out += '0';
      continue;
    }
    if (source.compare(i, 2, "R\"") == 0 && (i == 0 || !isWordCharacter(source[i - 1]))) {
      // A raw text: no refusal is written so.
      const std::size_t open = source.find('(', i);
      if (open == std::string::npos) break;
      const std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
      i = source.find(close, open);
      if (i == std::string::npos) break;
      i += close.size();
      out += '0';
      continue;
    }
    if (source[i] != '"') {
      out += source[i++];
      continue;
    }
    std::string text;
    for (++i; i < source.size() && source[i] != '"'; ++i) {
      if (source[i] != '\\') {
        text += source[i];
        continue;
      }
      const char escaped = source[++i];
      text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
    }
    ++i;
    out += " @" + std::to_string(literals.size()) + "@ ";
    literals.push_back(std::move(text));
  }
  return out;
}

// The texts among `arguments`: each run of string literals (adjacent ones joined), and the text of
// each name `kName` that `named` holds.
std::vector<std::string> textsIn(std::string_view arguments, const std::vector<std::string>& literals,
                                 const std::map<std::string, std::string, std::less<>>& named) {
  std::vector<std::string> texts;
  bool joining = false;
  for (std::size_t i = 0; i < arguments.size();) {
    const char c = arguments[i];
    if (c == '@') {
      const std::size_t end = arguments.find('@', i + 1);
      const std::string text = literals[std::stoul(std::string(arguments.substr(i + 1, end - i - 1)))];
      if (joining)
        texts.back() += text;
      else
        texts.push_back(text);
      joining = true;
      i = end + 1;
      continue;
    }
    if (c == ' ' || c == '\n' || c == '\t') {
      ++i;
      continue;
    }
    joining = false;
    if (!isWordCharacter(c)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < arguments.size() && isWordCharacter(arguments[end])) ++end;
    const std::string_view word = arguments.substr(i, end - i);
    if (word.size() > 1 && word[0] == 'k' && std::isupper(static_cast<unsigned char>(word[1])))
      if (const auto found = named.find(word); found != named.end()) texts.push_back(found->second);
    i = end;
  }
  return texts;
}

struct Source {
  std::string marked;
  std::vector<std::string> literals;
};

Source readSource(const std::string& text) {
  Source s;
  s.marked = withMarkedLiterals(text, s.literals);
  return s;
}

// The word that ends just before `end` (the position of a '(' or '=' after blanks).
std::string_view wordBefore(std::string_view text, std::size_t end) {
  while (end > 0 && text[end - 1] == ' ') --end;
  std::size_t begin = end;
  while (begin > 0 && (isWordCharacter(text[begin - 1]) || text[begin - 1] == ':')) --begin;
  return text.substr(begin, end - begin);
}

// Named texts: `kName = "..."` (adjacent literals joined).
void addNamedTexts(const Source& s, std::map<std::string, std::string, std::less<>>& named) {
  const std::string_view text = s.marked;
  for (std::size_t at = text.find('='); at != std::string_view::npos; at = text.find('=', at + 1)) {
    const std::string_view name = wordBefore(text, at);
    if (name.size() < 2 || name[0] != 'k' || !std::isupper(static_cast<unsigned char>(name[1])))
      continue;
    const std::size_t end = text.find(';', at);
    const std::string_view value = text.substr(at + 1, end - at - 1);
    if (value.find_first_not_of(" \n\t@0123456789") != std::string_view::npos ||
        value.find('@') == std::string_view::npos)
      continue;
    const std::vector<std::string> texts = textsIn(value, s.literals, {});
    if (texts.size() == 1) named[std::string(name)] = texts[0];
  }
}

// A capital first, a full stop or a question mark last, nothing formatted in.
bool readsAsSentence(const std::string& text) {
  return !text.empty() && std::isupper(static_cast<unsigned char>(text[0])) &&
         (text.back() == '.' || text.back() == '?') &&
         text.find_first_of("{}%\n") == std::string::npos;
}

bool throwsOrRefuses(std::string_view callee) {
  const std::size_t scope = callee.rfind("::");
  const std::string_view name = scope == std::string_view::npos ? callee : callee.substr(scope + 2);
  for (const std::string_view error : {"std::runtime_error", "std::invalid_argument",
                                       "std::out_of_range", "std::length_error",
                                       "std::range_error", "std::logic_error"})
    if (callee == error) return true;
  for (const std::string_view helper : {"require", "refuse", "fail"})
    if (name.starts_with(helper)) return true;
  return false;
}

// What the source throws or refuses with: the texts among the arguments of each such call that
// read as a sentence.
std::set<std::string> refusalSentences(const Source& s,
                                       const std::map<std::string, std::string, std::less<>>& named) {
  std::set<std::string> found;
  const std::string_view text = s.marked;
  for (std::size_t open = text.find('('); open != std::string_view::npos;
       open = text.find('(', open + 1)) {
    if (!throwsOrRefuses(wordBefore(text, open))) continue;
    std::size_t at = open + 1;
    for (int depth = 1; at < text.size() && depth > 0; ++at) {
      if (text[at] == '(') ++depth;
      if (text[at] == ')') --depth;
    }
    for (const std::string& candidate : textsIn(text.substr(open + 1, at - open - 1), s.literals, named))
      if (readsAsSentence(candidate)) found.insert(candidate);
  }
  return found;
}

TEST(RefusalRows, TheScanFindsEachFormOfARefusal) {
  const Source s = readSource(R"(
    constexpr const char* kNamed = "Named refusal.";
    inline constexpr const char* kJoined =
        "Joined " "refusal.";
    void f() {
      throw std::runtime_error("Thrown refusal.");
      require(ok, "Required " "refusal.");
      refuse(kNamed);
      throw std::invalid_argument(fmt::format("Formatted {}.", x));
      // throw std::runtime_error("Commented out.");
      /* refuse("Commented out too."); */
      log("Not a refusal.");
      throw std::runtime_error(std::string("Built ") + kJoined + ')');
      fail(k, "not a sentence");
    }
  )");
  std::map<std::string, std::string, std::less<>> named;
  addNamedTexts(s, named);
  EXPECT_EQ(named.at("kJoined"), "Joined refusal.");
  EXPECT_EQ(refusalSentences(s, named),
            (std::set<std::string>{"Joined refusal.", "Named refusal.", "Required refusal.",
                                   "Thrown refusal."}));
}

TEST(RefusalRows, EveryRefusalOfTheReadersAndTheAppHasItsFrenchRow) {
  const fs::path root = fs::path(PELK_SOURCE_DIR) / "src";
  std::map<fs::path, Source> sources;
  std::map<std::string, std::string, std::less<>> named;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension();
    if (extension != ".cpp" && extension != ".hpp") continue;
    Source& s = sources[entry.path()] = readSource(readFileBytes(entry.path(), 16 << 20));
    addNamedTexts(s, named);
  }
  std::map<std::string, std::string> missing;  // sentence, where it is thrown
  std::size_t scanned = 0;
  for (const auto& [path, s] : sources) {
    const std::string folder = fs::relative(path, root).begin()->string();
    if (folder != "files" && folder != "model" && folder != "app" && folder != "export") continue;
    for (const std::string& refusal : refusalSentences(s, named)) {
      ++scanned;
      const std::string shown = explainError(refusal);
      if (!translationTable().contains(shown))
        missing.emplace(shown, fs::relative(path, root).string());
    }
  }
  EXPECT_GT(scanned, 150u);  // the scan finds the readers' refusals at all
  for (const auto& [shown, where] : missing) ADD_FAILURE() << where << ": \"" << shown << "\"";
}

}  // namespace
}  // namespace pelk
