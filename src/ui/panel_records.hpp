#pragma once

namespace pelk {

struct App;
struct BrochureCaptureState;
struct CoverageState;
struct DocumentState;
struct ExplorationState;
struct ExplorationViewState;
struct FurnitureEditingState;
struct GuidedFieldState;
struct HelpWindowState;
struct InputFrame;
struct InspectorState;
struct LessonsState;
struct LocalVolumeState;
struct MainWindowState;
struct PlanViewState;
struct PreferencesState;
struct RadioMapViewState;
struct ReceptionState;
struct RecoveryState;
struct Renderer;
struct SceneSelectorState;
struct SampleLibraryState;
struct SceneViewState;
struct SelectionState;
struct ShellState;
struct TracingState;
struct VideoExportWindowState;
struct ViewSettings;
struct ViewToolsState;
struct VolumeFieldDisplay;
struct VolumeStudySettings;
struct WaveFieldState;

// The topic records the panels read and change, and the App their cross-record commands run on
// (app/app_*.hpp, app/*_commands.hpp). A panel file includes the headers of the records it reads, not the App;
// its caller sets this up for the frame with `panelRecords` (src/ui/app_frame.cpp).
struct PanelRecords {
  App& app;
  DocumentState& document;
  SelectionState& selection;
  PlanViewState& plan;
  MainWindowState& mainWindow;
  ShellState& shell;
  BrochureCaptureState& brochure;
  FurnitureEditingState& furnitureEditing;
  TracingState& tracing;
  ViewSettings& viewSettings;
  VideoExportWindowState& video;
  Renderer& renderer;
  ReceptionState& reception;
  ExplorationState& exploration;
  ExplorationViewState& explorationView;
  InspectorState& inspector;
  HelpWindowState& help;
  CoverageState& coverage;
  WaveFieldState& waveField;
  InputFrame& input;
  SceneSelectorState& selector;
  RadioMapViewState& radioMap;
  SceneViewState& sceneView;
  ViewToolsState& viewTools;
  LocalVolumeState& localVolume;
  VolumeFieldDisplay& liveFieldDisplay;
  VolumeStudySettings& volumeSettings;
  PreferencesState& preferences;
  GuidedFieldState& guidedField;
  LessonsState& lessons;
  SampleLibraryState& sampleLibrary;
  RecoveryState& recovery;
  bool& local3DOpen;
  bool& volumetricOpen;
};
PanelRecords panelRecords(App& app);

}  // namespace pelk
