#pragma once
#include "app/app_fixtures.hpp"

namespace pelk::testing {

// A closed 4 m x 3 m room with its router near one corner.
inline Project closedRoom() {
  Project p = blankProject();
  p.walls = {test::wall("n", {0, 0}, {4, 0}), test::wall("e", {4, 0}, {4, 3}),
             test::wall("s", {4, 3}, {0, 3}), test::wall("w", {0, 3}, {0, 0})};
  p.hasEmitter = true;
  p.primarySource = Source{};
  p.primarySource.pos = {1.0f, 1.0f};
  return p;
}

}  // namespace pelk::testing
