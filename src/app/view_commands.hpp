#pragma once
#include <glm/vec2.hpp>

namespace pelk {

struct App;
struct DocumentState;
struct LocalVolumeState;
struct PlanViewState;
struct Renderer;
struct SceneViewState;
struct VolumeStudySettings;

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
void refreshRadioProbe(App& app, bool force);  // src/app/record_command_forwards.cpp

}  // namespace pelk
