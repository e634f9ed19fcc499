#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/app.hpp"
#include "builders.hpp"
#include "i18n/translation.hpp"
#include "model/identifiers.hpp"

namespace pelk::testing {

// Frames of the main view's coverage until the slice the renderer's workers compute is in the
// values and the preview (at once on the GPU engine).
inline void finishCoverage(App& app) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (app.renderer.coverageRefining() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    collectCoverage(app.coverage, app.viewSettings, app.renderer, app.mainWindow);
  }
}

// A room of three walls: w1 hosts the doors d1 and d2, w2 and w3 hold nothing; a sofa f1, one
// emitter "primary" and one receiver "receiver".
inline Project testPlan() {
  Project p = blankProject();
  p.walls = {test::wall("w1", {0, 0}, {6, 0}), test::wall("w2", {6, 0}, {6, 4}),
             test::wall("w3", {0, 4}, {6, 4})};
  Opening d1;
  d1.id = "d1";
  d1.wall = "w1";
  d1.center = 0.25f;
  Opening d2 = d1;
  d2.id = "d2";
  d2.center = 0.75f;
  p.openings = {d1, d2};
  FurnitureObject sofa;
  sofa.id = "f1";
  sofa.name = "Sofa";
  sofa.pos = {1, 1};
  sofa.size = {2, 0.9f};
  p.furniture = {sofa};
  p.hasEmitter = true;
  p.primarySource = Source{};
  p.hasReceiver = true;
  return p;
}

// An App holding the test plan as its last valid state, with no history.
inline void loadTestPlan(App& app) {
  app.document.project = testPlan();
  app.discardEdit();
}

// Shows the interface in one language for the life of the guard.
struct InterfaceLanguage {
  explicit InterfaceLanguage(std::int32_t language) : previous(interfaceLanguage) {
    interfaceLanguage = language;
  }
  ~InterfaceLanguage() { interfaceLanguage = previous; }
  std::int32_t previous;
};
constexpr std::int32_t kEnglish = 1;
constexpr std::int32_t kFrench = 0;

// Runs each test in a private working directory, where the diagnostics file goes.
class InTemporaryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    folder_ = std::filesystem::temp_directory_path() / ("pelk-app-test-" + newUuid());
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

}  // namespace pelk::testing
