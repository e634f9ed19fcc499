/*
 * Keeps a JSON value on the heap: every constructor allocates one and no operation here gives the
 * pointer away, so copies, moves and comparisons dereference it unchecked.
 */
#include "platform/held_json.hpp"

#include <nlohmann/json.hpp>

#include <utility>

namespace pelk {

HeldJson::HeldJson() : value(std::make_unique<nlohmann::json>()) {}
HeldJson::HeldJson(const nlohmann::json& v) : value(std::make_unique<nlohmann::json>(v)) {}
HeldJson::HeldJson(nlohmann::json&& v) : value(std::make_unique<nlohmann::json>(std::move(v))) {}
HeldJson::HeldJson(const HeldJson& other) : HeldJson(*other.value) {}
// Moving the pointer itself would leave the source with nothing to dereference in its next copy or
// comparison.
HeldJson::HeldJson(HeldJson&& other) : HeldJson(std::move(*other.value)) { *other.value = nullptr; }
HeldJson& HeldJson::operator=(const HeldJson& other) {
  *value = *other.value;
  return *this;
}
HeldJson& HeldJson::operator=(HeldJson&& other) {
  // Without this test a self-move would end with the value set to null.
  if (this != &other) {
    *value = std::move(*other.value);
    *other.value = nullptr;
  }
  return *this;
}
HeldJson::~HeldJson() = default;

bool operator==(const HeldJson& a, const HeldJson& b) { return *a.value == *b.value; }
HeldJson emptyJsonObject() { return nlohmann::json::object(); }

}  // namespace pelk
