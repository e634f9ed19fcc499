#pragma once
#include "app/app_fixtures.hpp"

namespace pelk::testing {

inline Receiver testReceiver(const char* id, glm::vec3 position) {
  Receiver r;
  r.id = id;
  r.name = id;
  r.position = position;
  return r;
}

// The start-up emitter at (2, 2) and receiver at (7, 5), with the concrete wall "mid" across
// their direct path and the wall "side" away from it.
inline Project crossedWall() {
  Project p;
  p.walls = {test::wall("mid", {4.5f, 0.0f}, {4.5f, 8.0f}),
             test::wall("side", {0.0f, 9.0f}, {9.0f, 9.0f})};
  p.walls[0].material = 2;  // concrete
  return p;
}

// The same with a cabinet that weakens the direct path as clutter, just before the receiver.
inline Project obstructedPath() {
  Project p = crossedWall();
  FurnitureObject cabinet;
  cabinet.id = "cabinet";
  cabinet.name = "Cabinet";
  cabinet.pos = {5.6f, 3.9f};
  cabinet.size = {0.5f, 0.5f};
  cabinet.height = 2.0f;
  cabinet.epsilon = 6.0f;
  cabinet.sigma = 0.05f;
  p.furniture = {cabinet};
  p.rfClutter = true;
  return p;
}

}  // namespace pelk::testing
