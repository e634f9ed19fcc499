#pragma once
// Driving the exploration engine frame by frame, as the App's frame does.
#include <chrono>
#include <string>
#include <thread>

#include "app/app.hpp"

namespace pelk::testing {

// One interface frame's step of the engine.
inline void tickStudy(App& app, float dt = 1.0f / 60.0f) {
  ++app.frameSerial;
  app.tickExploration(dt);
}

// Frames until the running study has ended, at most `limit`, spaced in time while the renderer's
// workers compute a map; returns the frames taken.
inline int runStudy(App& app, int limit = 2000) {
  int frames = 0;
  while (!app.exploration.jobs.empty() && frames < limit) {
    tickStudy(app);
    ++frames;
    if (app.studyMapDispatched) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return frames;
}

// Removes the apartment's partition at x = 6 and its door, as one edit.
inline void removeApartmentPartition(App& app) {
  app.beginEdit();
  const std::string partition = app.project.walls[4].id;
  app.project.walls.erase(app.project.walls.begin() + 4);
  std::erase_if(app.project.openings, [&](const Opening& o) { return o.wall == partition; });
  app.changed();
  app.commitEdit();
}

}  // namespace pelk::testing
