#include "i18n/element_name.hpp"

#include <algorithm>

#include "i18n/translation.hpp"
#include "i18n/translation_table.hpp"

namespace pelk {
namespace {

// The names PELK gives: an English word in either language followed by a blank and a number,
// or, for the new project's receiver, the word alone.
struct AutomaticName {
  const char* word;
  bool numbered;
};
constexpr AutomaticName kAutomaticNames[] = {
    {"Router", true}, {"Emitter", true}, {"Receiver", true}, {"Receiver", false}};

bool matches(std::string_view rest, bool numbered) {
  if (!numbered) return rest.empty();
  return rest.size() >= 2 && rest[0] == ' ' &&
         std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string shownElementName(std::string_view name) {
  const TranslationMap& table = translationTable();
  for (const AutomaticName& automatic : kAutomaticNames) {
    const std::string_view english = automatic.word;
    const std::string_view french = table.at(std::string(english));
    for (const std::string_view form : {english, french}) {
      if (name.starts_with(form) && matches(name.substr(form.size()), automatic.numbered))
        return translate(automatic.word) + std::string(name.substr(form.size()));
    }
  }
  return std::string(name);
}

}  // namespace pelk
