#pragma once
#include <glm/vec2.hpp>

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/panel_records.hpp"

namespace pelk {

struct App;
struct CoverageSnapshot;
struct CoverageState;
struct DocumentState;
struct ExplorationState;
struct ExplorationViewState;
struct FurnitureEditingState;
struct MainWindowState;
struct PlanViewState;
struct SampleLibraryState;
struct ViewSettings;
struct WaveFieldState;
struct Renderer;
struct ReceiverObstacle;
struct VideoExportWindowState;

// The floating windows of the main window (src/ui): each draws while its open flag is set.
// The "Reception dashboard" window while `reception.receptionOpen`
// (src/ui/reception_dashboard.cpp).
void receptionDashboard(const PanelRecords& r);
// Picks one obstruction: only it is outlined, and it is selected and framed; false when the
// framing could not be done.
bool highlightElement(const PanelRecords& r, const ReceiverObstacle& obstruction);
void experimentsPanel(const PanelRecords& r);
struct ReceiverPathsRecords {
  DocumentState& document;
  MainWindowState& mainWindow;
  CoverageState& coverage;
  ViewSettings& viewSettings;
  WaveFieldState& waveField;
  const Renderer& renderer;
  std::function<void()> updateField;  // the paths and coverage of another active emitter
};
void receiverPathsWindow(const ReceiverPathsRecords& r);
void sceneSelector(const PanelRecords& r);
// What the "Samples" window asks of the program.
struct SampleWindowCommands {
  std::function<bool()> explorationBusy;          // a study of the exploration window runs
  std::function<void(int32_t index)> openSample;  // may ask first whether the project may go
};
void sampleWindow(SampleLibraryState& sampleLibrary, const ExplorationViewState& explorationView,
                  const SampleWindowCommands& commands);
void commandPalette(const PanelRecords& r);
void furnitureLibrary(FurnitureEditingState& furnitureEditing, PlanViewState& plan,
                      const DocumentState& document, const VideoExportWindowState& video,
                      Renderer& renderer);
struct ActivityChooserCommands {
  std::function<void(int32_t activity)> chooseActivity;
  std::function<void()> openProject;  // the file dialog of "Open my project"
};
void activityChooser(MainWindowState& mainWindow, DocumentState& document,
                     SampleLibraryState& sampleLibrary, const ActivityChooserCommands& commands);
// The Lessons tab of the "Explore and improve" window (src/ui/lessons_panel.cpp).
void lessonsPanel(const PanelRecords& r);
void explorationWindow(const PanelRecords& r);
// The local volume's windows (src/ui/local_volume_view.cpp, local_volume_window.cpp), the coupled
// regions' slice (exchange_slice_panel.cpp), the guided field (guided_field_window.cpp) and the
// animation export (export_ui.cpp).
void localVolumeWindow(const PanelRecords& r);
void volumeWindow(const PanelRecords& r);
void exchangeSliceWindow(const PanelRecords& r);
void guidedFieldWindow(const PanelRecords& r);
void exportDialog(const PanelRecords& r);
// Once per main-loop iteration, also while the window is minimised: renders and submits the
// next frame when the exporter has room, and reports the end. Never throws.
void tickExport(const PanelRecords& r);
// The commands bound to the App's (src/ui/floating_window_wiring.cpp).
ReceiverPathsRecords receiverPathsRecords(App& app);
SampleWindowCommands sampleWindowCommands(App& app);
ActivityChooserCommands activityChooserCommands(App& app);

// The grid of values and flags over the snapshot's rectangle as the image in `slot`, with the
// snapshot's plan over it, fitted into `size` px; `mode` is a StudyMapMode.
void drawStudyMap(ExplorationState& exploration, ExplorationViewState& view, Renderer& renderer,
                  const CoverageSnapshot& snapshot, const std::vector<float>& values,
                  const std::vector<std::uint8_t>& flags, int32_t slot, int32_t mode,
                  glm::vec2 size, bool caption);

}  // namespace pelk
