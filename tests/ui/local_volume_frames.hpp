#pragma once
#include <chrono>
#include <thread>

#include "ui/ui_harness.hpp"

namespace pelk::testing {

// Frames until the local volume's build task has delivered (or two minutes have passed).
inline void framesUntilBuilt(UiHarness& ui) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (ui.app().localVolume.constructing && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ui.frame();
  }
  ui.frame();
}

}  // namespace pelk::testing
