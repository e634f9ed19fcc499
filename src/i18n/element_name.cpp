#include "i18n/element_name.hpp"

#include <algorithm>

#include "i18n/translation.hpp"
#include "i18n/translation_table.hpp"

namespace pelk {
namespace {

// The English words of the names PELK gives; such a name is the word in either language, alone
// or followed by a blank and a number.
constexpr const char* kAutomaticWords[] = {"Router", "Emitter", "Receiver"};

bool numberOrNothing(std::string_view rest) {
  if (rest.empty()) return true;
  return rest.size() >= 2 && rest[0] == ' ' &&
         std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string shownElementName(std::string_view name) {
  const TranslationMap& table = translationTable();
  for (const char* word : kAutomaticWords) {
    const std::string_view english = word;
    const std::string_view french = table.at(std::string(english));
    for (const std::string_view form : {english, french}) {
      if (name.starts_with(form) && numberOrNothing(name.substr(form.size())))
        return translate(word) + std::string(name.substr(form.size()));
    }
  }
  return std::string(name);
}

}  // namespace pelk
