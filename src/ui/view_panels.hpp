#pragma once
#include <glm/vec2.hpp>

#include <functional>
#include <string>


namespace pelk {

struct App;
struct CoverageState;
struct DocumentState;
struct InspectorState;
struct LocalVolumeState;
struct MainWindowState;
struct PlanViewState;
struct RadioMapViewState;
struct Renderer;
struct SceneViewState;
struct VideoExportWindowState;
struct ViewSettings;
struct ViewToolsState;
struct VolumeFieldDisplay;
struct WaveFieldState;

// The view buttons of the 3D toolbar: turning one of these views on turns the other two off.
struct FieldViewSwitchRecords {
  ViewSettings& viewSettings;
  DocumentState& document;
  CoverageState& coverage;
  PlanViewState& plan;
  WaveFieldState& waveField;
  LocalVolumeState& localVolume;
  VolumeFieldDisplay& liveFieldDisplay;
  bool& volumetricOpen;
  bool& local3DOpen;
};
FieldViewSwitchRecords fieldViewSwitchRecords(App& app);
void toggleArchitecturalField(const FieldViewSwitchRecords& r);
void toggleLocalField(const FieldViewSwitchRecords& r);
void toggleRadioMap(const FieldViewSwitchRecords& r);
// The 3D radio map's controls (src/ui/radio_map_controls.cpp) and its inspection probe
// (src/app/app_radio_probe.cpp, src/ui/radio_map_ui.cpp), and the records they read and change.
struct RadioMapPanelRecords {
  RadioMapViewState& radioMap;
  DocumentState& document;
  ViewSettings& viewSettings;
  Renderer& renderer;
  MainWindowState& mainWindow;
  PlanViewState& plan;
  CoverageState& coverage;
  SceneViewState& sceneView;
  const VideoExportWindowState& video;
};
RadioMapPanelRecords radioMapPanelRecords(App& app);
// The map's settings, study area, contrast and the probe's controls, in the current window.
void radioMapControls(const RadioMapPanelRecords& r);
// One line of the build's state with its progress, Pause / Resume and "Rebuild map".
void radioMapFeedback(const RadioMapPanelRecords& r);
void radioMapPointDetails(const RadioMapPanelRecords& r);
// Draws the probe, its handle, the study box and the explained paths over the scene image at
// `min` of `size` and places or drags the probe; true while it holds the mouse.
bool radioMapProbeOverlay(const RadioMapPanelRecords& r, glm::vec2 min, glm::vec2 size,
                          bool mayClick);
// The 3D view tools (src/ui/view_tools.cpp) and the records they read and change.
struct ViewToolsPanelRecords {
  ViewToolsState& viewTools;
  DocumentState& document;
  ViewSettings& viewSettings;
  Renderer& renderer;
  CoverageState& coverage;
  LocalVolumeState& localVolume;
  PlanViewState& plan;
  VolumeFieldDisplay& liveFieldDisplay;
  WaveFieldState& waveField;
  MainWindowState& mainWindow;
  RadioMapViewState& radioMap;
  const VideoExportWindowState& video;
};
ViewToolsPanelRecords viewToolsPanelRecords(App& app);
void viewToolsWindow(const ViewToolsPanelRecords& r);
void heightSliceControls(const ViewToolsPanelRecords& r);
// True while the handle holds the mouse.
bool heightSliceHandle(const ViewToolsPanelRecords& r, glm::vec2 min, glm::vec2 size,
                       bool interactive);
// True when it used the mouse this frame.
bool sectionProbe(const ViewToolsPanelRecords& r, glm::vec2 min, glm::vec2 size,
                  bool interactive);
void toggleHeightSlice(const ViewToolsPanelRecords& r);
// The Waves tab of the sidebar (src/ui/display_settings.cpp).
struct DisplaySettingsCommands {
  // Why a 2D scattering measurement cannot start; empty when it can.
  std::function<std::string(bool allEmitters, bool wholeScene)> scatteringRefusal;
  std::function<void(bool allEmitters, bool wholeScene)> beginScattering;
  std::function<void(bool on)> setContinuousField;
  std::function<void()> beginConvergence;   // "Compare sampled field: 256 / 768"
  std::function<void()> refineStructures;   // "Refine thin structures"
};
struct DisplaySettingsRecords {
  ViewSettings& viewSettings;
  DocumentState& document;
  MainWindowState& mainWindow;
  CoverageState& coverage;
  InspectorState& inspector;
  PlanViewState& plan;
  WaveFieldState& waveField;
  Renderer& renderer;
  LocalVolumeState& localVolume;
  VolumeFieldDisplay& liveFieldDisplay;
  bool& volumetricOpen;
  bool& local3DOpen;
  RadioMapPanelRecords radioMapPanel;
  DisplaySettingsCommands commands;
};
DisplaySettingsRecords displaySettingsRecords(App& app);
void displaySettings(const DisplaySettingsRecords& r);

}  // namespace pelk
