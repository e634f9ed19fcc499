#pragma once
#include <glm/vec2.hpp>

namespace pelk {

struct App;
struct CoverageState;
struct DocumentState;
struct FieldStepper;
struct LocalVolumeState;
struct MainWindowState;
struct PlanViewState;
struct RadioMapViewState;
struct Renderer;
struct SceneSelectorState;
struct SceneViewState;
struct SelectionState;
struct VideoExportWindowState;
struct ViewSettings;
struct VolumeStudySettings;
struct WaveFieldState;

// View framing. Frames the selection in both views (src/app/app_selection.cpp); false with
// nothing selected, or while the local field or the combined-field switch is on.
bool focusSelection(App& app);
// The views fitted to the scene view's focus points, and the camera aimed at the local region
// or the combined field (src/app/view_framing.cpp).
void fitPlanToSelection(PlanViewState& plan, const SceneViewState& sceneView,
                        glm::vec2 canvasSize);
// Target and distance; yaw and pitch stay.
void fitSceneToSelection(Renderer& renderer, const SceneViewState& sceneView,
                         glm::vec2 viewSize);
void focusLocalVolume(Renderer& renderer, const VolumeStudySettings& volumeSettings,
                      const DocumentState& document);
void focusCombinedField(Renderer& renderer, const LocalVolumeState& localVolume);
void focusCombinedField(App& app);  // src/app/record_command_forwards.cpp
// Brings the probe's values up to date; `force` skips the 50 ms throttle. Throws
// std::invalid_argument "Invalid saved radio map settings" when it must recompute with
// settings that fail their validity test; a failed read of the map becomes the status line.
void refreshRadioProbe(RadioMapViewState& radioMap, MainWindowState& mainWindow, Renderer& renderer,
                       const DocumentState& document, const ViewSettings& viewSettings,
                       bool force);
void refreshRadioProbe(App& app, bool force);  // src/app/record_command_forwards.cpp
// Recomputes the receiver paths, the coverage values and the preview (app_coverage.cpp);
// a failure becomes the status text and leaves no coverage.
bool updateField(App& app);
// Commands of the frame (src/app/app_escape.cpp, app_field_clock.cpp).
// Escape: the armed placement, a group drag, a furniture drag and the current tool end.
void cancelInteraction(PlanViewState& plan, DocumentState& document, SelectionState& selection,
                       SceneSelectorState& selector, CoverageState& coverage);
// The playback clock by the frame time dt in s: the 2D field, the architectural field or the
// pulse view; the 2D field's clock waits for its solver.
void advanceFieldClock(WaveFieldState& waveField, const ViewSettings& viewSettings,
                       const VideoExportWindowState& video, const FieldStepper& solver, float dt);

}  // namespace pelk
