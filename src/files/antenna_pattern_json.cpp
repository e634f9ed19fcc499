#include <stdexcept>

#include "files/nested_json.hpp"

namespace pelk {

// The pattern record comes with the radio model; until then no embedded pattern can be read or
// written, and a file that holds one is refused rather than loaded without it.
nlohmann::json antennaPatternToJson(const AntennaPattern&) {
  throw std::runtime_error("Antenna patterns are not available in this build");
}

std::shared_ptr<const AntennaPattern> antennaPatternFromJson(const nlohmann::json& value) {
  if (value.is_null()) return nullptr;
  throw std::runtime_error("Antenna patterns are not available in this build");
}

}  // namespace pelk
