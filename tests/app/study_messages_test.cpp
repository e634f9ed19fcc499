// Every sentence the local field and its studies can show has its French text. The sentences are
// read from their sources: what they throw, refuse and set as a status, after the guidance that
// replaces known technical messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_fixtures.hpp"
#include "app/error_report.hpp"
#include "i18n/count_forms.hpp"
#include "i18n/translation.hpp"

namespace pelk::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kSources = fs::path(PELK_SOURCE_DIR) / "src";

// The volume build, its solver and study engines, and the App's commands of the local field.
std::vector<fs::path> localFieldSources() {
  std::vector<fs::path> files;
  for (const char* folder : {"volume", "solver", "studies"})
    for (const fs::directory_entry& entry : fs::directory_iterator(kSources / folder))
      if (entry.path().extension() == ".cpp") files.push_back(entry.path());
  for (const fs::directory_entry& entry : fs::directory_iterator(kSources / "app")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("app_volume_") || name.starts_with("guided_field") ||
        name == "app_local_volume.cpp" || name == "app_guided_field.cpp" ||
        name == "app_coupled_regions.cpp" || name == "app_exchange_slice.cpp")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The texts of a source: its string literals, adjacent ones joined, outside comments, that read
// as words (a blank, and a letter or a placeholder first); identifiers, keys and file names have
// no blank.
std::vector<std::string> textsOf(const std::string& code) {
  std::vector<std::string> texts;
  std::string text;
  bool inText = false;  // a literal ended and only blanks followed so far
  const auto close = [&] {
    if (inText && text.find(' ') != std::string::npos &&
        (std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '{'))
      texts.push_back(text);
    text.clear();
    inText = false;
  };
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (code.compare(i, 2, "//") == 0 || code.compare(i, 8, "#include") == 0) {
      close();
      i = code.find('\n', i);
      if (i == std::string::npos) break;
    } else if (code.compare(i, 2, "/*") == 0) {
      close();
      i = code.find("*/", i);
      if (i == std::string::npos) break;
      ++i;
    } else if (c == '\'') {
      close();
      for (++i; i < code.size() && code[i] != '\''; ++i)
        if (code[i] == '\\') ++i;
    } else if (c == '"') {
      for (++i; i < code.size() && code[i] != '"'; ++i) {
        if (code[i] == '\\') ++i;
        text += code[i];
      }
      inText = true;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      close();
    }
  }
  close();
  return texts;
}

// A message as shown: its placeholders filled with a number.
std::string filled(const std::string& text) {
  static const std::regex placeholder(R"(\{[^}]*\}|%[-+ #0-9.]*(?:zu|ll[du]|l[du]|[dufgeszx]))");
  return std::regex_replace(text, placeholder, "2");
}

// Texts that are no message: the building fingerprint's model name, part of the file format.
const std::vector<std::string> kNotShown = {"Pelk specular feedback v1"};

TEST(LocalFieldMessages, EveryTextTheStudiesCanShowHasItsFrenchText) {
  InterfaceLanguage french{kFrench};
  std::vector<std::string> untranslated;
  for (const fs::path& file : localFieldSources())
    for (const std::string& text : textsOf(fileText(file))) {
      // A text that starts with a placeholder only adds figures to another message, whose own
      // text or guidance is what shows.
      if (text.starts_with('{') ||
          std::find(kNotShown.begin(), kNotShown.end(), text) != kNotShown.end())
        continue;
      // What reportError shows of it, its counted words in their English forms; placeholders
      // alone (a fingerprint's format) say nothing.
      const std::string shown = explainError(withCountForms(filled(text), kEnglish));
      if (!std::regex_search(shown, std::regex("[A-Za-z]{2}"))) continue;
      if (shown == translate(shown.c_str()))
        untranslated.push_back(file.filename().string() + ": \"" + shown + "\"");
    }
  std::sort(untranslated.begin(), untranslated.end());
  untranslated.erase(std::unique(untranslated.begin(), untranslated.end()), untranslated.end());
  std::string list;
  for (const std::string& u : untranslated) list += "\n  " + u;
  EXPECT_TRUE(untranslated.empty()) << untranslated.size() << " without French:" << list;
}

// The guidance that replaces technical messages is shown as it stands.
TEST(LocalFieldMessages, EveryGuidanceSentenceHasItsFrenchText) {
  InterfaceLanguage french{kFrench};
  std::vector<std::string> untranslated;
  for (const std::string& text : textsOf(fileText(kSources / "app" / "error_guidance.cpp"))) {
    // Guidance is whole sentences; a prefix of the table is part of a message.
    if (!text.ends_with('.') || explainError(text) != text) continue;
    if (text == translate(text.c_str())) untranslated.push_back(text);
  }
  std::string list;
  for (const std::string& u : untranslated) list += "\n  \"" + u + "\"";
  EXPECT_TRUE(untranslated.empty()) << untranslated.size() << " without French:" << list;
}

}  // namespace
}  // namespace pelk::testing
