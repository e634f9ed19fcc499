#pragma once
// Projects that the ray model, the coverage slice and the radio map are tested on: rooms with
// every kind of path the model traces, and a large random plan.
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "builders.hpp"
#include "model/project.hpp"
#include "model/antenna_pattern.hpp"

namespace pelk::radio_fixtures {

inline Project emptyRoom() {
  Project p;
  p.primarySource.pos = {3.0f, 2.5f};
  p.currentReceiver.position = {7.0f, 5.0f, 1.1f};
  return p;
}

// Four walls of a room with a door, a closed window and an open window, one layered wall.
inline Project walledRoom() {
  Project p = emptyRoom();
  p.walls = {test::wall("south", {0.5f, 0.5f}, {9.5f, 0.5f}, {.material = 2}),
             test::wall("east", {9.5f, 0.5f}, {9.5f, 7.5f}, {.material = 1}),
             test::wall("north", {9.5f, 7.5f}, {0.5f, 7.5f}, {.material = 0}),
             test::wall("west", {0.5f, 7.5f}, {0.5f, 0.5f}, {.material = 4}),
             test::wall("inner", {5.0f, 0.5f}, {5.0f, 5.0f}, {.material = 0})};
  p.walls[4].thickness = 0.1f;
  WallLayer board;
  board.thickness = 0.0125f;
  board.epsilon = 2.5f;
  board.sigma = 0.015f;
  WallLayer core = board;
  core.thickness = 0.075f;
  core.epsilon = 1.0f;
  core.sigma = 0.0f;
  p.walls[4].layers = {board, core, board};
  Opening door;
  door.id = "door";
  door.wall = "inner";
  door.center = 0.4f;
  door.open = false;
  Opening window;
  window.id = "window";
  window.wall = "north";
  window.window = true;
  window.open = false;
  window.bottom = 0.9f;
  window.height = 1.2f;
  window.width = 2.0f;
  Opening open = window;
  open.id = "open-window";
  open.center = 0.2f;
  open.open = true;
  p.openings = {door, window, open};
  return p;
}

// A lopsided pattern with a phase that turns with azimuth, zero within 0.5 m.
inline std::shared_ptr<const AntennaPattern> testPattern(float frequencyGHz) {
  AntennaPatternData data;
  data.polarIntervals = 8;
  data.azimuthSamples = 16;
  data.frequencyGHz = frequencyGHz;
  data.kind = "analytic";
  for (std::uint32_t i = 0; i <= data.polarIntervals; ++i) {
    const double theta = 3.141592653589793 * i / data.polarIntervals;
    for (std::uint32_t j = 0; j < data.azimuthSamples; ++j) {
      const double phi = 2.0 * 3.141592653589793 * j / data.azimuthSamples;
      // sin theta: the field vanishes at the poles, where every azimuth is one direction.
      const std::complex<double> a =
          std::sin(theta) * (1.0 + 0.6 * std::cos(phi)) * std::polar(1.0, phi / 3.0);
      data.fields.push_back({a * std::cos(theta) * std::cos(phi), a * std::cos(theta) * std::sin(phi),
                             -a * std::sin(theta)});
    }
  }
  return std::make_shared<const AntennaPattern>(std::move(data), 0.5);
}

struct Fixture {
  const char* name;
  Project project;
};

inline std::vector<Fixture> fixtures() {
  std::vector<Fixture> out;
  out.push_back({"empty room", emptyRoom()});
  Project walls = walledRoom();
  walls.reflections = false;
  out.push_back({"walls, doors and windows, no reflections", walls});
  walls.reflections = true;
  out.push_back({"walls with reflections", walls});
  Project surfaces = walledRoom();
  surfaces.horizontalSurfaces = true;
  surfaces.surfaceMin = {0.5f, 0.5f};
  surfaces.surfaceMax = {9.5f, 7.5f};
  surfaces.ceilingMaterial = 5;
  out.push_back({"floor and ceiling", surfaces});
  Project two = walledRoom();
  Source second = two.primarySource;
  second.id = "second";
  second.pos = {8.0f, 6.0f};
  second.power = 14.0f;
  second.frequency = 5.2f;
  two.extraSources.push_back(second);
  two.emitterView = EmitterView::all;
  out.push_back({"two emitters", two});
  Project polarized = walledRoom();
  polarized.polarizedAntennas = true;
  polarized.primarySource.antennaElevation = 60.0f;
  polarized.primarySource.halfWaveDipole = true;
  polarized.currentReceiver.azimuth = 30.0f;
  polarized.currentReceiver.elevation = 45.0f;
  out.push_back({"polarized dipoles", polarized});
  Project coherent = polarized;
  coherent.coherentPaths = true;
  out.push_back({"coherent paths", coherent});
  Project clutter = walledRoom();
  clutter.rfClutter = true;
  FurnitureObject table;
  table.id = "table";
  table.pos = {6.0f, 3.0f};
  table.size = {1.5f, 0.8f};
  table.height = 1.5f;
  table.yaw = 20.0f;
  FurnitureObject cabinet = table;
  cabinet.id = "cabinet";
  cabinet.pos = {2.0f, 5.0f};
  cabinet.perfectConductor = true;
  clutter.furniture = {table, cabinet};
  out.push_back({"furniture clutter", clutter});
  Project pattern = polarized;
  pattern.primarySource.radiationPattern = testPattern(pattern.primarySource.frequency);
  out.push_back({"antenna pattern", pattern});
  // Reflection points within 1e-4 m of one another: the overlapping pair gives one path; in the
  // chain of three faces 0.06 mm apart, the middle one duplicates the first, and the last is
  // kept because it is compared only with the first (the kept one), not with the dropped one.
  Project duplicates = emptyRoom();
  duplicates.walls = {test::wall("long", {0.5f, 0.5f}, {9.5f, 0.5f}, {.material = 2}),
                      test::wall("overlap", {3.0f, 0.5f}, {8.0f, 0.5f}, {.material = 1}),
                      test::wall("chain-1", {0.5f, 7.5f}, {9.5f, 7.5f}, {.material = 0}),
                      test::wall("chain-2", {0.5f, 7.50006f}, {9.5f, 7.50006f}, {.material = 1}),
                      test::wall("chain-3", {0.5f, 7.50012f}, {9.5f, 7.50012f}, {.material = 2})};
  out.push_back({"coinciding reflection points", duplicates});
  // The inner wall as a tall screen (its top above both ends) with a door, and a screen whose top
  // lies between the receiver and the emitter heights (the half-plane case, shadowed and lit).
  Project screens = walledRoom();
  screens.walls[4].rfOpaqueScreen = true;
  screens.walls[4].layers.clear();
  Wall low = test::wall("low screen", {1.5f, 4.5f}, {4.5f, 5.5f}, {.material = 1});
  low.rfOpaqueScreen = true;
  low.height = 1.15f;
  screens.walls.push_back(low);
  out.push_back({"RF screen with edge diffraction", screens});
  Project polarizedScreens = screens;
  polarizedScreens.polarizedAntennas = true;
  polarizedScreens.coherentPaths = true;
  polarizedScreens.primarySource.antennaElevation = 60.0f;
  polarizedScreens.currentReceiver.azimuth = 30.0f;
  polarizedScreens.currentReceiver.elevation = 45.0f;
  out.push_back({"RF screens, coherent polarized paths", polarizedScreens});
  return out;
}

// A plan of `walls` random walls over 30 x 20 m with reflections, floor and ceiling on: every
// material, layered walls, RF screens, open and closed doors and windows, walls that cross, touch,
// run along one another or have no length, and furniture objects when `objects` > 0 (RF clutter
// on, some turned, one a conductor).
inline Project randomPlan(unsigned seed, int walls, int objects = 0) {
  std::mt19937 random(seed);
  const auto uniform = [&](float low, float high) {
    return low + (high - low) * float(random() % 1000001) / 1000000.0f;
  };
  Project p;
  p.reflections = true;
  p.horizontalSurfaces = true;
  p.surfaceMin = {0.0f, 0.0f};
  p.surfaceMax = {30.0f, 20.0f};
  p.surfaceHeight = 2.8f;
  p.primarySource.pos = {uniform(1.0f, 29.0f), uniform(1.0f, 19.0f)};
  p.primarySource.height = 1.4f;
  p.currentReceiver.position = {5.0f, 5.0f, 1.2f};
  WallLayer board;
  board.thickness = 0.0125f;
  board.epsilon = 2.5f;
  board.sigma = 0.015f;
  for (int i = 0; i < walls; ++i) {
    Wall w;
    w.id = "w" + std::to_string(i);
    const PlanPoint a{uniform(0.0f, 30.0f), uniform(0.0f, 20.0f)};
    const float angle = i % 3 == 0 ? uniform(0.0f, 6.2831853f) : (i % 2 == 0 ? 0.0f : 1.5707964f);
    const float length = uniform(0.5f, 6.0f);
    w.a = a;
    w.b = {a.x + length * std::cos(angle), a.y + length * std::sin(angle)};
    if (i % 29 == 5) w.b = w.a;                                      // no length
    if (i % 23 == 7 && i > 0) w.a = p.walls[std::size_t(i - 1)].b;  // touching
    if (i % 31 == 11 && i > 0) {                                    // along the previous one
      const Wall& q = p.walls[std::size_t(i - 1)];
      w.a = {q.a.x + 0.3f * (q.b.x - q.a.x), q.a.y + 0.3f * (q.b.y - q.a.y) + 0.0004f};
      w.b = {q.b.x, q.b.y + 0.0004f};
    }
    w.material = int32_t(random() % 5);
    w.thickness = uniform(0.05f, 0.3f);
    w.height = i % 7 == 0 ? uniform(0.8f, 1.6f) : 2.8f;
    w.rfOpaqueScreen = i % 17 == 3;
    if (i % 11 == 2 && !w.rfOpaqueScreen) w.layers = {board, board};
    if (i % 4 == 1 && p.openings.size() < 128) {
      Opening o;
      o.id = "o" + std::to_string(i);
      o.wall = w.id;
      o.center = uniform(0.2f, 0.8f);
      o.width = uniform(0.5f, 1.2f);
      o.window = i % 8 == 1;
      o.open = i % 12 == 1;
      if (o.window) {
        o.bottom = 0.9f;
        o.height = 1.2f;
      }
      p.openings.push_back(o);
    }
    p.walls.push_back(w);
  }
  p.rfClutter = objects > 0;
  for (int i = 0; i < objects; ++i) {
    FurnitureObject f;
    f.id = "f" + std::to_string(i);
    f.pos = {uniform(0.0f, 29.0f), uniform(0.0f, 19.0f)};
    f.size = {uniform(0.3f, 2.0f), uniform(0.3f, 1.2f)};
    f.height = uniform(0.5f, 2.0f);
    f.elevation = i % 5 == 0 ? 0.5f : 0.0f;
    f.yaw = i % 3 == 0 ? uniform(-90.0f, 90.0f) : 0.0f;
    f.perfectConductor = i == 3;
    p.furniture.push_back(f);
  }
  return p;
}

}  // namespace pelk::radio_fixtures
