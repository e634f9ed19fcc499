/*
 * Converts JSON values to fixed-width numbers and plan points, checking the range before the
 * narrowing cast. Range failures go through `overflow`, while wrong types are left to the
 * library's own errors, so callers handle one family of exceptions.
 */
#include "model/json_numbers.hpp"

#include <cmath>
#include <limits>

namespace pelk::json_numbers {
namespace {

[[noreturn]] void overflow(const json& value) {
  throw json::out_of_range::create(406, "number does not fit its 32-bit field", &value);
}

}  // namespace

double readDouble(const json& value) { return value.get<double>(); }

float readFloat(const json& value) {
  // Has to come first, because `get<double>` raises a type error for a boolean.
  if (value.is_boolean()) return value.get<bool>() ? 1.0f : 0.0f;  // as the library reads floats
  const double wide = value.get<double>();
  if (std::fabs(wide) > std::numeric_limits<float>::max()) overflow(value);
  return static_cast<float>(wide);
}

int32_t readInt32(const json& value) {
  if (value.is_number_float()) {
    const double wide = value.get<double>();
    // Truncation toward zero, as the library converts, but only where the result is defined.
    if (!(wide > -2147483649.0 && wide < 2147483648.0)) overflow(value);
    return static_cast<int32_t>(wide);
  }
  // Must precede the general integer test, which is also true for unsigned values. Read as
  // `int64_t`, 18446744073709551615 would become -1 and pass the range check.
  if (value.is_number_unsigned()) {
    const auto wide = value.get<uint64_t>();
    if (wide > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) overflow(value);
    return static_cast<int32_t>(wide);
  }
  if (value.is_number_integer()) {
    const auto wide = value.get<int64_t>();
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max())
      overflow(value);
    return static_cast<int32_t>(wide);
  }
  return value.get<int32_t>();  // booleans count as 0 or 1; anything else is a type error
}

uint32_t readUnsigned32(const json& value) {
  if (value.is_number_float()) {
    const double wide = value.get<double>();
    // The open bounds admit what truncates into range: -0.5 gives 0 and 4294967295.9 gives
    // 4294967295, while -1.0 is refused. The negated form also refuses NaN.
    if (!(wide > -1.0 && wide < 4294967296.0)) overflow(value);
    return static_cast<uint32_t>(wide);
  }
  if (value.is_number_integer()) {  // signed or unsigned
    if (value.is_number_unsigned()) {
      const auto wide = value.get<uint64_t>();
      if (wide > std::numeric_limits<uint32_t>::max()) overflow(value);
      return static_cast<uint32_t>(wide);
    }
    const auto wide = value.get<int64_t>();
    if (wide < 0 || wide > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
      overflow(value);
    return static_cast<uint32_t>(wide);
  }
  return value.get<uint32_t>();
}

const json& requireArray(const json& value) {
  if (!value.is_array())
    throw json::type_error::create(
        302, std::string("type must be array, but is ") + value.type_name(), &value);
  return value;
}

bool isInteger(const json& value) { return value.is_number_integer(); }

json writePoint(PlanPoint point) { return json::array({writeFloat(point.x), writeFloat(point.y)}); }

// `at` throws when an element is missing, so [1.5] is an error; elements after the second are
// ignored.
PlanPoint readPoint(const json& value) { return {readFloat(value.at(0)), readFloat(value.at(1))}; }

}  // namespace pelk::json_numbers
