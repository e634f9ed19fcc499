#pragma once
// Saved coupled regions small enough for workspace tests: 4 x 4 x 4 grids of quarter-metre cells.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>

#include "files/nested_json.hpp"
#include "files/volume_grid_json.hpp"

namespace pelk::testing {

inline VolumeExchangeDomain smallDomainAt(const glm::dvec3& origin) {
  VolumeExchangeDomain d;
  d.grid = makeVolumeGrid({4, 4, 4}, {0.25f, 0.25f, 0.25f}, 1.0f, false, 0);
  d.origin = origin;
  return d;
}

// The region whose box is that grid's, with no structures in it.
inline HybridRegion smallRegionAt(const glm::dvec3& origin) {
  HybridRegion r;
  r.low = origin;
  r.high = origin + glm::dvec3(0.75, 0.75, 0.75);
  r.geometryState = "[]";
  return r;
}

inline nlohmann::json savedDomainJson(const glm::dvec3& origin) {
  return volumeGridToJson(smallDomainAt(origin));
}
inline nlohmann::json savedRegionJson(const glm::dvec3& origin) {
  return hybridRegionToJson(smallRegionAt(origin));
}

// One change of a written section and what reading it then gives: "" accepted, "*" any error of
// the JSON library, else the refusal's sentence; `available` is the memory the reader is told
// is free.
struct JsonRefusalCase {
  const char* name;
  std::function<void(nlohmann::json&)> change;
  std::string message;
  uint64_t available = 64ull << 30;
};

// A refusal's message against the expected one; "*" stands for any error of the JSON library.
inline void expectRefusal(const std::string& message, const std::string& expected) {
  if (expected == "*") {
    EXPECT_NE(message, "");
  } else {
    EXPECT_EQ(message, expected);
  }
}

}  // namespace pelk::testing
