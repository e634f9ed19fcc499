#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>

#include "model/elements.hpp"

// Number conventions shared by the project-file converters: 32-bit floats are widened to double
// on writing and narrowed on reading, integers are 32-bit signed. Values that do not fit their
// field are refused with the library's own out-of-range error instead of wrapping or becoming
// infinite, because the writer could not write such a value back.
namespace pelk::json_numbers {

using nlohmann::json;

float readFloat(const json& value);
int32_t readInt32(const json& value);
uint32_t readUnsigned32(const json& value);
double readDouble(const json& value);

// A JSON integer (signed or unsigned), not a fractional or boolean value.
bool isInteger(const json& value);

// The value itself when it is an array, else the library's type error (a scalar would otherwise
// iterate as a one-element range).
const json& requireArray(const json& value);

inline json writeFloat(float value) { return static_cast<double>(value); }

json writePoint(PlanPoint point);
PlanPoint readPoint(const json& value);

// Applies member `key` of `object` through `read` when it is present.
template <typename Read>
void readOptional(const json& object, std::string_view key, Read&& read) {
  const auto found = object.find(key);
  if (found != object.end()) read(*found);
}

}  // namespace pelk::json_numbers
