// The interface frame of the apartment sample, headless, with none and with 79 study maps left
// by the exploration studies (before, after, walk, placement, rooms, 8 walk sources, 20
// material scenarios and 46 candidate maps): the median time of `App::frame` on frames without
// input and on frames with input (a right-button release beside the windows), 300 frames each.
#include <fmt/core.h>
#include <imgui.h>

#include <chrono>
#include <vector>

#include "app/app.hpp"
#include "app/document_state.hpp"
#include "bench_timing.hpp"
#include "files/builtin_projects.hpp"
#include "i18n/translation.hpp"
#include "interface/input_frame.hpp"
#include "interface/interface_context.hpp"
#include "interface/skin.hpp"
#include "platform/gl/gl_objects.hpp"
#include "ui/widgets/item_record.hpp"

namespace {

using namespace pelk;

constexpr int kFrames = 300;
constexpr int kMaps = 79;

CoverageSnapshot studyMap(const Project& project, int i) {
  CoverageSnapshot map;
  map.project = project;
  map.identity = "{}";
  map.label = fmt::format("map {}", i);
  map.low = {0.0f, 0.0f};
  map.high = {10.0f, 8.0f};
  map.dbm.assign(std::size_t(kSnapshotSide) * kSnapshotSide, -60.0f - float(i % 20));
  map.valid.assign(map.dbm.size(), 1);
  return map;
}

void leaveStudyMaps(App& app) {
  ExplorationState& e = app.exploration;
  const Project& project = app.document.project;
  int i = 0;
  for (std::optional<CoverageSnapshot>* slot :
       {&e.before, &e.after, &e.walk, &e.placementMap, &e.roomsMap})
    *slot = studyMap(project, i++);
  while (e.walkSources.size() < 8) e.walkSources.push_back(studyMap(project, i++));
  while (e.uncertainty.size() < 20) e.uncertainty.push_back(studyMap(project, i++));
  while (i < kMaps) app.explorationView.candidateMaps.push_back(studyMap(project, i++));
}

// One interface frame around `App::frame`; the time of `App::frame` in ms.
double frame(App& app, bool input) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1500, 940);
  io.DeltaTime = 1.0f / 60.0f;
  moveMouse(app.input, {1499.0f, 939.0f});
  setMouseButton(app.input, MouseButton::right, input);
  copyInputToInterface(app.input);
  resetFrameTextCaches();
  applySkin();
  ImGui::NewFrame();
  const auto start = std::chrono::steady_clock::now();
  app.frame();
  const double ms = since(start);
  ImGui::Render();
  releaseFrameGlTextures();
  startInputFrame(app.input);
  return ms;
}

// Medians over frames without input and over frames that release a button.
void run(App& app, const char* name) {
  for (int i = 0; i < 20; ++i) frame(app, i % 2 == 0);
  std::vector<double> quiet, withInput;
  for (int i = 0; i < kFrames; ++i) {
    quiet.push_back(frame(app, false));
    frame(app, true);                        // the button goes down
    withInput.push_back(frame(app, false));  // and is released: the frame has input
  }
  fmt::print("{:<16} App::frame {:6.3f} ms without input, {:6.3f} ms with input (median of {})\n",
             name, median(quiet), median(withInput), kFrames);
}

}  // namespace

int main() {
  createInterfaceContext("");
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  App app;
  app.document.project = apartmentSample();
  discardEdit(app.document);
  app.mainWindow.activityChooserOpen = false;
  run(app, "no study maps");
  leaveStudyMaps(app);
  run(app, "79 study maps");
  fmt::print("load average at end: {}\n", loadAverage());
  return 0;
}
