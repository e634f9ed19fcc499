#pragma once
#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace pelk {

// A JSON value held behind a pointer, so that a record holding one compiles without the JSON
// library. It copies and compares as the value it holds, which is null by default and never
// missing (a moved-from one holds null).
struct HeldJson {
  HeldJson();
  HeldJson(const nlohmann::json& value);
  HeldJson(nlohmann::json&& value);
  HeldJson(const HeldJson& other);
  HeldJson(HeldJson&& other);
  HeldJson& operator=(const HeldJson& other);
  HeldJson& operator=(HeldJson&& other);
  ~HeldJson();

  nlohmann::json& operator*() { return *value; }
  const nlohmann::json& operator*() const { return *value; }
  nlohmann::json* operator->() { return value.get(); }
  const nlohmann::json* operator->() const { return value.get(); }

  std::unique_ptr<nlohmann::json> value;
};

bool operator==(const HeldJson& a, const HeldJson& b);
// An empty JSON object.
HeldJson emptyJsonObject();

}  // namespace pelk
