#pragma once
// Driving the exploration engine frame by frame, as the App's frame does.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/edit_commands.hpp"

namespace pelk::testing {

// One interface frame's step of the engine.
inline void tickStudy(App& app, float dt = 1.0f / 60.0f) {
  ++app.document.frameSerial;
  app.tickExploration(dt);
}

// Frames until the running study has ended, at most `limit`, spaced in time while the renderer's
// workers compute a map; returns the frames taken.
inline int runStudy(App& app, int limit = 2000) {
  int frames = 0;
  while (!app.explorationView.jobs.empty() && frames < limit) {
    tickStudy(app);
    ++frames;
    if (app.explorationView.studyMapDispatched)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return frames;
}

// A study map image's pixels as the bytes GL reads back.
inline std::vector<std::uint8_t> imageBytes(const std::vector<std::uint32_t>& pixels) {
  std::vector<std::uint8_t> bytes(pixels.size() * 4);
  std::memcpy(bytes.data(), pixels.data(), bytes.size());
  return bytes;
}

// Removes the apartment's partition at x = 6 and its door, as one edit.
inline void removeApartmentPartition(App& app) {
  beginEdit(app.document);
  const std::string partition = app.document.project.walls[4].id;
  app.document.project.walls.erase(app.document.project.walls.begin() + 4);
  std::erase_if(app.document.project.openings,
                [&](const Opening& o) { return o.wall == partition; });
  changed(app);
  commitEdit(app.document);
}

}  // namespace pelk::testing
