/*
 * Adapts translated texts to callers that need more than a plain string: widget labels carrying an
 * identifier, a reused message buffer, file dialog filters and a record of the registered
 * language. Built labels are interned, while the buffer and the filter lists live in function
 * statics that later calls overwrite or drop.
 */
#include "i18n/labels.hpp"

#include <cstring>
#include <deque>
#include <string_view>

#include "i18n/message_rules.hpp"
#include "i18n/translation.hpp"
#include "i18n/translation_table.hpp"

namespace pelk {

namespace {

// The latest list plus the 32 before it: the list made by call 1 is dropped by call 34.
constexpr std::size_t kFilterResultsKept = 33;

ImGuiLocalizationState& localizationState() {
  static ImGuiLocalizationState state;
  return state;
}

}  // namespace

const char* translateLabel(const char* label) {
  if (label == nullptr || label[0] == '#') return label;
  const std::string_view whole(label);
  const std::size_t idMark = whole.find("##");
  const std::string_view visible = whole.substr(0, idMark);

  // Labels bypass the cache: they are expected to be table keys.
  std::string_view french;
  const TranslationMap& table = translationTable();
  if (const auto hit = table.find(visible); hit != table.end()) {
    french = hit->second;
  } else {
    // visible may end in the middle of the label, and translateMessage may return its argument, so
    // it gets an interned copy.
    french = translateMessage(internText(std::string(visible)));
  }
  if (french == visible) return label;

  const std::size_t tripleMark = whole.find("###");
  const std::string_view id =
      tripleMark == std::string_view::npos ? whole : whole.substr(tripleMark + 3);
  // English gets the "###" form too. Dear ImGui hashes the identifier from "###" on, so "Open##a"
  // and "Ouvrir###Open##a" would be two widgets, while "Open###Open##a" and the latter are one.
  std::string out(interfaceLanguage != 0 ? visible : french);
  out += "###";
  out.append(id);
  return internText(std::move(out));
}

const char* translateWide(const char* text) {
  static std::string buffer;
  const char* shown = translate(text);
  buffer.assign(shown ? shown : "");
  return buffer.c_str();
}

const std::vector<FileDialogFilter>& translateFilterList(
    const std::vector<FileDialogFilter>& filters) {
  static std::deque<std::vector<FileDialogFilter>> results;
  std::vector<FileDialogFilter> translated;
  translated.reserve(filters.size());
  for (const FileDialogFilter& f : filters)
    translated.push_back({translate(f.label.c_str()), translate(f.pattern.c_str())});
  if (results.size() >= kFilterResultsKept) results.pop_front();
  results.push_back(std::move(translated));
  return results.back();
}

void registerImGuiLocalization() {
  ImGuiLocalizationState& state = localizationState();
  // The language starts at -1, so the first call counts; later ones count only after a change.
  if (state.language == interfaceLanguage) return;
  state.language = interfaceLanguage;
  ++state.registrations;
}

const ImGuiLocalizationState& imguiLocalizationState() { return localizationState(); }

}  // namespace pelk
