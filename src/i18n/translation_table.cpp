#include <vector>

#include "i18n/translation_table.hpp"

namespace pelk {

namespace {

struct TranslationRow {
  const char* english;
  const char* french;
};

}  // namespace

const TranslationMap& translationTable() {
  static const TranslationMap table = [] {
    const std::vector<TranslationRow> rows = {
#include "i18n/translation_rows.inc"
    };
    TranslationMap map;
    map.reserve(rows.size());
    for (const TranslationRow& row : rows) map.emplace(row.english, row.french);
    return map;
  }();
  return table;
}

namespace {

// Built during static initialisation, before the program's entry point.
[[maybe_unused]] const TranslationMap& builtAtStart = translationTable();

}  // namespace

}  // namespace pelk
