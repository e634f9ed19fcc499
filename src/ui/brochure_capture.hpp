#pragma once
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/elements.hpp"

namespace pelk {

struct App;
struct BrochureCaptureState;
struct CoverageState;
struct DocumentState;
struct ExplorationState;
struct ExplorationViewState;
struct InspectorState;
struct MainWindowState;
struct PlanViewState;
struct PreferencesState;
struct Project;
struct ReceptionState;
struct Renderer;
struct SceneSelectorState;
struct SceneViewState;
struct SelectionState;
struct TracingState;
struct ViewSettings;
struct ViewToolsState;
struct WaveFieldState;
enum class ExplorationStudy : int32_t;

// What the capture's stages run on the App, bound to it by `brochureCommands`.
struct BrochureCommands {
  std::function<void(Project replacement)> replaceProject;  // the workspace not kept
  std::function<void()> closeWindows;
  std::function<void()> changed;
  std::function<void()> updateField;
  std::function<void(ExplorationStudy)> startExploration;
  std::function<nlohmann::json()> captureLayout;
  std::function<void(const std::vector<ElementRef>&, bool lock)> setElementsLocked;
  std::function<void()> tickTracing;
};
BrochureCommands brochureCommands(App& app);

// The records the capture stages, reads and writes out.
struct BrochureCaptureRecords {
  BrochureCaptureState& brochure;
  DocumentState& document;
  SelectionState& selection;
  PlanViewState& plan;
  MainWindowState& mainWindow;
  TracingState& tracing;
  ViewSettings& viewSettings;
  Renderer& renderer;
  ReceptionState& reception;
  ExplorationState& exploration;
  ExplorationViewState& explorationView;
  InspectorState& inspector;
  CoverageState& coverage;
  WaveFieldState& waveField;
  SceneSelectorState& selector;
  SceneViewState& sceneView;
  ViewToolsState& viewTools;
  PreferencesState& preferences;
  const BrochureCommands& commands;
};
BrochureCaptureRecords brochureCaptureRecords(App& app, const BrochureCommands& commands);

// The brochure capture run (src/ui/brochure_capture.cpp): before each frame its stage is set
// up and the windows placed, `frame` held back while a study or the wave field is not ready;
// after the frame, on step 14 of a stage, its screenshot, layout and render files are written
// under `brochure.brochureFolder` (a file that cannot be written throws).
void driveBrochureCapture(const BrochureCaptureRecords& r, int32_t& frame);
void captureBrochureFrame(const BrochureCaptureRecords& r, int32_t frame);
// The current project as a French showcase scene under that title.
void brochureShowcase(DocumentState& document, BrochureCaptureState& brochure,
                      const std::string& title);

}  // namespace pelk
