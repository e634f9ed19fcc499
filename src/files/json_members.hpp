#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "model/json_numbers.hpp"

// Member-by-member reading of settings records: a missing member keeps the record's value, a
// present one must convert. Numbers accept any JSON number and true or false as 1 or 0 (integers
// truncate); flags accept only true or false; a vector needs at least its count of numbers.
namespace pelk::json_members {

using nlohmann::json;

// The value itself when it is an object, else the library's type error.
inline const json& requireObject(const json& value) {
  if (!value.is_object())
    throw json::type_error::create(
        302, std::string("type must be object, but is ") + value.type_name(), &value);
  return value;
}

inline void read(const json& value, float& out) { out = json_numbers::readFloat(value); }
inline void read(const json& value, int32_t& out) { out = json_numbers::readInt32(value); }
inline void read(const json& value, uint32_t& out) { out = json_numbers::readUnsigned32(value); }
inline void read(const json& value, bool& out) { out = value.get<bool>(); }
inline void read(const json& value, std::string& out) { out = value.get<std::string>(); }
inline void read(const json& value, glm::vec2& out) {
  out = {json_numbers::readFloat(value.at(0)), json_numbers::readFloat(value.at(1))};
}
inline void read(const json& value, glm::vec3& out) {
  out = {json_numbers::readFloat(value.at(0)), json_numbers::readFloat(value.at(1)),
         json_numbers::readFloat(value.at(2))};
}
// An enumeration is kept as its number. Any number of its type reads; the reader's rules then
// refuse one that names no value, with their own sentence.
template <typename E>
requires std::is_enum_v<E>
void read(const json& value, E& out) {
  std::underlying_type_t<E> number{};
  read(value, number);
  out = E(number);
}

template <typename T>
void readMember(const json& object, std::string_view key, T& out) {
  const auto found = object.find(key);
  if (found != object.end()) read(*found, out);
}

inline json write(float value) { return json_numbers::writeFloat(value); }
template <typename E>
requires std::is_enum_v<E> json write(E value) { return std::underlying_type_t<E>(value); }
inline json write(glm::vec2 value) { return json::array({write(value.x), write(value.y)}); }
inline json write(glm::vec3 value) {
  return json::array({write(value.x), write(value.y), write(value.z)});
}

}  // namespace pelk::json_members
