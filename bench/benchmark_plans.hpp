#pragma once
// Plans the benchmarks share.
#include <fmt/core.h>

#include "model/project.hpp"

namespace bench {

// A grid of 8 x 8 rooms, 2.5 m each: 9 + 9 lines of 8 segments gives 144 walls; keep 128,
// with doors in some and a few RF screens.
inline pelk::Project gridOfRooms() {
  pelk::Project p;
  p.primarySource.pos = {3.3f, 4.1f};
  p.primarySource.height = 1.2f;
  p.reflections = true;
  const float step = 2.5f;
  for (int line = 0; line <= 8 && p.walls.size() < 128; ++line) {
    for (int k = 0; k < 8 && p.walls.size() < 128; ++k) {
      for (int dir = 0; dir < 2 && p.walls.size() < 128; ++dir) {
        pelk::Wall w;
        w.id = fmt::format("w{}", p.walls.size());
        w.a = dir == 0 ? pelk::PlanPoint{k * step, line * step}
                       : pelk::PlanPoint{line * step, k * step};
        w.b = dir == 0 ? pelk::PlanPoint{(k + 1) * step, line * step}
                       : pelk::PlanPoint{line * step, (k + 1) * step};
        w.material = static_cast<int32_t>(p.walls.size() % 5);
        w.rfOpaqueScreen = p.walls.size() % 31 == 7;
        if (p.walls.size() % 4 == 1) {
          pelk::Opening door;
          door.id = fmt::format("d{}", p.walls.size());
          door.wall = w.id;
          door.open = p.walls.size() % 8 == 1;
          p.openings.push_back(door);
        }
        p.walls.push_back(w);
      }
    }
  }
  return p;
}

}  // namespace bench
