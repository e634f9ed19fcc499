#pragma once
// The demonstration-scenes run ("--ui-test-demos12"): the last five scenes of the showcase
// library opened as a user opens them, captured in French, measured, saved, reopened and compared
// with their native files. The run and its per-scene frame are in demo_scenes.cpp, the radio-map
// scenes' steps in demo_scenes_map.cpp, the local-field scenes' in demo_scenes_field.cpp.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "files/sample_catalog.hpp"

namespace pelk {

struct App;

inline constexpr std::int32_t kFirstDemoScene = 55;
inline constexpr std::int32_t kDemoSceneCount = 5;
inline constexpr std::size_t kShowcaseSceneCount = 60;

struct DemoRun {
  DemoRun(App& app, std::filesystem::path folder);
  App& app;
  std::filesystem::path folder;  // "demos12" under the validation folder
  std::ofstream stepLog;         // "etapes.txt"
  nlohmann::json measures = nlohmann::json::array();

  // One line of the step log, flushed, so that a failure leaves the steps before it on disk.
  void log(std::string_view line);
  // Four whole interface frames; with a name, the fourth is saved as name + ".bmp" first.
  // Throws "ImGui error in demonstration " + name when a frame had an interface error.
  void frames(std::string_view captureName = {});
};

// The map-complete flag first, then updates until the map is complete (100 s).
void waitForDemoRadioMap(App& app);
// One update with the current project and settings, then the wait.
void updateAndWaitForDemoMap(App& app);

// In every window whose name contains "Activity content": the collapsing header or tree node of
// `label` (translated) set open or closed, inside the identifier scope `scope` when given.
void setActivityHeader(const char* label, bool open, const char* scope = nullptr);
// The same in the window of that (translated) name; skipped when the window is absent.
void setWindowHeader(const char* window, const char* label, bool open);
void scrollActivityContent(float y);
// Position and size of the window of that (translated) name, when it exists.
void placeWindow(const char* window, float x, float y, float width, float height);

// Scene-specific steps; `scene` is the list position, `base` the native file's stem.
void demoRadioMapSteps(DemoRun& run, std::int32_t scene, const std::string& base,
                       nlohmann::json& measure);
void demoLocalFieldSteps(DemoRun& run, const SampleInfo& entry, const std::string& base,
                         nlohmann::json& measure);

}  // namespace pelk
