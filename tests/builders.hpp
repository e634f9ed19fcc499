#pragma once
// The records the tests build their plans from: walls, boxes and projects, each with the record's
// own defaults except the fields a call names. The failure text of a call is in message_of.hpp.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/project.hpp"

namespace pelk::test {

// A layer of a wall assembly; the relaxation time is the record's own unless given.
inline WallLayer layer(float thickness, float epsilon, float sigma = 0.0f, float debyeDelta = 0.0f,
                       float debyeTauNs = WallLayer{}.debyeTauNs) {
  WallLayer l;
  l.thickness = thickness;
  l.epsilon = epsilon;
  l.sigma = sigma;
  l.debyeDelta = debyeDelta;
  l.debyeTauNs = debyeTauNs;
  return l;
}

// The fields of a wall besides its name and ends, as designated initializers:
// wall("w", a, b, {.thickness = 0.2f, .material = 2}).
struct WallFields {
  float thickness = Wall{}.thickness;
  float height = Wall{}.height;
  int32_t material = Wall{}.material;
  bool screen = false;  // an RF-opaque screen
  std::vector<WallLayer> layers{};
};

inline Wall wall(std::string id, PlanPoint a, PlanPoint b, WallFields fields = {}) {
  Wall w;
  w.id = std::move(id);
  w.a = a;
  w.b = b;
  w.thickness = fields.thickness;
  w.height = fields.height;
  w.material = fields.material;
  w.rfOpaqueScreen = fields.screen;
  w.layers = std::move(fields.layers);
  return w;
}

// A 0.2 m concrete wall, 2.7 m high unless asked.
inline Wall concreteWall(std::string id, PlanPoint a, PlanPoint b, float height = 2.7f,
                         float thickness = 0.2f) {
  return wall(std::move(id), a, b, {.thickness = thickness, .height = height, .material = 2});
}

// The fields of a box of furniture besides its name, corner and footprint.
struct BoxFields {
  float height = FurnitureObject{}.height;
  float elevation = FurnitureObject{}.elevation;
  float epsilon = FurnitureObject{}.epsilon;
  float sigma = FurnitureObject{}.sigma;
  bool perfectConductor = false;
};

// A box whose unrotated footprint runs from `corner` over `size` (width, depth).
inline FurnitureObject box(std::string id, PlanPoint corner, glm::vec2 size,
                           BoxFields fields = {}) {
  FurnitureObject f;
  f.id = std::move(id);
  f.pos = corner;
  f.size = size;
  f.height = fields.height;
  f.elevation = fields.elevation;
  f.epsilon = fields.epsilon;
  f.sigma = fields.sigma;
  f.perfectConductor = fields.perfectConductor;
  return f;
}

// A default project holding `walls`, with its primary emitter at `emitter`.
inline Project planOf(std::vector<Wall> walls, PlanPoint emitter = Source{}.pos) {
  Project p;
  p.walls = std::move(walls);
  p.primarySource.pos = emitter;
  return p;
}

}  // namespace pelk::test
