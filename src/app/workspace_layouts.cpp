/*
 * Decides whether a JSON value can be used as a window layout. Each member is found and its type
 * checked before it is read, so malformed input gives false instead of a JSON library exception.
 * The first broken rule ends the check, and members not named here are ignored.
 */
#include <cmath>

#include "app/preferences.hpp"
#include "app/preferences_state.hpp"

namespace pelk {
namespace {

using nlohmann::json;

bool allBooleans(const json& object) {
  for (const auto& value : object) {
    if (!value.is_boolean()) return false;
  }
  return true;
}

// An integer of the text (no decimal point, no exponent) within [low, high].
bool integerWithin(const json& value, std::int64_t low, std::int64_t high) {
  // Tested first as unsigned, so a number above the signed 64-bit maximum fails instead of
  // wrapping to a negative one. This branch skips low, so callers must pass low <= 0 and high >=
  // 0.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= std::uint64_t(high);
  return value.is_number_integer() && value.get<std::int64_t>() >= low &&
         value.get<std::int64_t>() <= high;
}

}  // namespace

bool isValidLayout(const json& value) {
  if (!value.is_object()) return false;
  const auto ini = value.find("ini");
  if (ini == value.end() || !ini->is_string() ||
      ini->get_ref<const std::string&>().size() > kMaxLayoutTextBytes)
    return false;
  const auto width = value.find("width");
  if (width == value.end() || !width->is_number()) return false;
  const double w = width->get<double>();
  // NaN would pass both range comparisons, hence the finite test.
  if (!std::isfinite(w) || w < 250.0 || w > 4000.0) return false;
  const auto accordionMode = value.find("accordion");
  if (accordionMode == value.end() || !accordionMode->is_boolean()) return false;
  const auto view = value.find("view");
  if (view == value.end() || !integerWithin(*view, 0, 2)) return false;
  const auto windows = value.find("windows");
  if (windows == value.end() || !windows->is_object()) return false;
  const auto sections = value.find("sections");
  if (sections == value.end() || !sections->is_object() ||
      sections->size() > kMaxRememberedSections)
    return false;
  if (!allBooleans(*windows) || !allBooleans(*sections)) return false;
  // Restored, a longer key would be remembered, saved, and dropped by the next load.
  for (const auto& [key, open] : sections->items())
    if (key.size() >= kMaxRememberedSectionKeyBytes) return false;
  return true;
}

}  // namespace pelk
