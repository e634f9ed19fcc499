#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>

#include "app/command_line.hpp"

namespace pelk {

struct App;

// What the process shell calls of the validation runs. The executable passes the real ones
// (src/validation); without them every test mode refuses with a clear message instead of
// reporting checks that did not run.
struct ValidationHooks {
  // Test-mode start, after the working folder became the program's and before any window work:
  // prepares the output folder; returns the error file the run's failure goes to.
  std::function<std::filesystem::path(const StartupOptions&, const std::filesystem::path& started)>
      start;
  std::function<void(OneShotRun, App&, const StartupOptions&)> oneShot;
  // Before the interface frame: the topic step, which may hold or jump the frame counter.
  std::function<void(App&, const StartupOptions&, std::int32_t& frame)> beforeFrame;
  // Inside the interface frame, after the App's windows: checks that draw windows of their own
  // or ask the interface library about this frame.
  std::function<void(App&, const StartupOptions&, std::int32_t frame)> duringFrame;
  // After the frame is drawn into the back buffer: captures and end-of-topic checks.
  std::function<void(App&, const StartupOptions&, std::int32_t frame)> afterFrame;
};

// In place of the validation runs when the executable brings none: every test mode refuses with
// a clear message instead of reporting checks that did not run.
ValidationHooks validationHooksStandIn();

}  // namespace pelk
