/*
 * Draws the 3D view with its buttons and overlays, renders the scene image when its content may
 * have changed, and turns mouse gestures over it into camera moves. One call of scene() advances
 * the camera tour and the ticking work first, then handles the view buttons, then renders, then
 * lets the tools over the image claim the mouse before the camera gets it. The image key decides
 * whether the last image can stay; a key of 0 means that it cannot. A camera drag therefore shows
 * in the image of the next call. The three toggle functions keep the architectural field, the
 * local field and the radio map exclusive of each other.
 */
#include <glm/common.hpp>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <source_location>

#include "app/app_selection.hpp"
#include "app/combined_field_state.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/error_report.hpp"
#include "app/exploration_view_state.hpp"
#include "app/local_volume_state.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/preferences_state.hpp"
#include "app/radio_map_view_state.hpp"
#include "app/reception_state.hpp"
#include "app/scene_view.hpp"
#include "app/scene_view_state.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_commands.hpp"
#include "app/view_settings.hpp"
#include "app/view_settings_json.hpp"
#include "app/view_tools_state.hpp"
#include "app/wave_field_state.hpp"
#include "app/workspace_state.hpp"
#include "field2d/convergence_study.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/input_frame.hpp"
#include "interface/skin.hpp"
#include "model/fnv_hash.hpp"
#include "profiling/profile_counters.hpp"
#include "render/imgui_renderer.hpp"
#include "render/renderer.hpp"
#include "ui/combined_field_drawing.hpp"
#include "ui/combined_field_scene.hpp"
#include "ui/main_views.hpp"
#include "ui/main_window.hpp"
#include "ui/plan_layers.hpp"
#include "ui/reception_overlays.hpp"
#include "ui/scene_outlines.hpp"
#include "ui/view_panels.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/label_layer.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

constexpr int32_t kSceneCanvas = 1;  // the 3D view's number for the middle-button capture
constexpr int32_t kFirstAnnotationTool = 6;  // "Inspect reception" and the tools after it
// A slow frame advances the tour by this much at most: after a stall of 2 s it moves on 0.1 s
// instead of jumping.
constexpr float kMaxTourStepS = 0.1f;
constexpr float kOrbitYawPerPx = 0.01f;
constexpr float kOrbitPitchPerPx = 0.008f;
// These limits hold for dragging; a tour pose or a camera reset sets the pitch without them. The
// upper one stays just below a quarter turn in radians, about 1.571.
constexpr float kMinPitch = 0.12f;
constexpr float kMaxPitch = 1.5f;
// The drag enters an exponent, so equal drags scale the distance by equal factors: 100 px at
// sensitivity 1 gives exp(0.8), about 2.2 times.
constexpr float kDragZoomPerPx = 0.008f;
constexpr float kWheelZoomStep = 1.1f;
constexpr float kMinDistanceM = 0.25f;
constexpr float kMinCloseDistanceM = 0.04f;  // with the combined or the local field
constexpr float kMaxDistanceM = 10000.0f;
constexpr float kRadioMapButtonMarginPx = 42.0f;
constexpr float kFoldedViewRows = 2.0f;  // more rows of view buttons than this fold them
constexpr ImU32 kArchitecturalCaption = IM_COL32(130, 217, 224, 255);
constexpr ImU32 kPanelFillUnavailable = IM_COL32(15, 22, 30, 235);
constexpr ImU32 kPanelFillShown = IM_COL32(15, 22, 30, 225);
constexpr ImU32 kUnavailableTitle = IM_COL32(255, 199, 104, 255);
constexpr ImU32 kUnavailableText = IM_COL32(232, 240, 248, 255);
constexpr ImU32 kShownTitle = IM_COL32(224, 240, 250, 255);
constexpr ImU32 kShownText = IM_COL32(255, 203, 119, 255);
constexpr ImU32 kWeakAreasCaption = IM_COL32(255, 140, 100, 255);
constexpr ImU32 kBoundaryCaption = IM_COL32(160, 225, 220, 255);
constexpr const char* kModeNotSaved =
    "Interaction mode changed, but the preference could not be saved.";

ImVec2 offset(ImVec2 p, float dx, float dy) { return ImVec2(p.x + dx, p.y + dy); }

// Reads the rectangle of the last submitted ImGui item, so call it directly after the button it is
// meant for, before another item is drawn.
glm::vec2 itemCentre() {
  return (toVec2(ImGui::GetItemRectMin()) + toVec2(ImGui::GetItemRectMax())) * 0.5f;
}

// The plan tools from "Inspect reception" on act on views that the 3D field views replace.
void resetAnnotationTool(PlanViewState& plan) {
  if (plan.tool >= kFirstAnnotationTool) plan.tool = 0;
}

// Leaves liveFieldActive alone, so toggleLocalField can take up playing again when the view is
// turned back on.
void leaveLocalField(const FieldViewSwitchRecords& r) {
  r.liveFieldDisplay.volumetric = false;
  r.volumetricOpen = false;
  r.localVolume.playing = false;
}

// What turning on one of the 3D field views does besides choosing it: the combined field and the
// continuous 2D field give way, the receiver paths close and the wave clock starts again.
void enterFieldView(const FieldViewSwitchRecords& r, bool playWaves) {
  setCombinedFieldActive(r.localVolume, false);
  commitEdit(r.document);
  r.viewSettings.field = false;
  r.coverage.receiverPathsOpen = false;
  resetAnnotationTool(r.plan);
  // This time is also handed to the renderer as the pulse time, so the path pulses restart
  // together with the waves.
  r.waveField.fieldTime = 0.0f;
  r.waveField.fieldPlaying = playWaves;
}

// The mode changes before the preference is written. A failed save does not undo it: the mode
// holds for now and the status line says that it was not saved.
void setInteractionMode(const SceneViewRecords& r, bool moveObjects) {
  r.sceneView.moveObjectsMode = moveObjects;
  if (!r.commands.savePreferences()) r.mainWindow.status = kModeNotSaved;
}

// The panel over the image while the combined field is switched on. A line too long for a
// narrow view, as some translations are, wraps and the panel grows.
void combinedFieldPanel(ImDrawList* drawList, ImVec2 min, float imageWidth, bool available) {
  const float width = std::min(available ? 590.0f : 550.0f, imageWidth - 24.0f);
  // In an image 30 px wide the width would be 6 and the wrap -10; ImGui takes a wrap width of zero
  // or less as no wrapping, hence the floor of 1.
  const float wrap = std::max(1.0f, width - 16.0f);
  const ImVec2 at = offset(min, 12.0f, 12.0f);
  const char* title = translate(available
                                    ? "Combined field - cached samples | amber crosses: "
                                      "unavailable on selected plane"
                                    : "Combined field unavailable");
  const char* text = translate(available
                                   ? "Amber crosses: unavailable | gold boxes: saved regions"
                                   : "Open field controls to build or update the sampled result.");
  ImFont* font = ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  const float titleHeight = font->CalcTextSizeA(size, FLT_MAX, wrap, title).y;
  const float textHeight = font->CalcTextSizeA(size, FLT_MAX, wrap, text).y;
  // The second text starts at least 23 px below the title's top: a title 13 px high puts it at 28,
  // one wrapped to 26 px puts it at 36. Both heights must be measured with the same wrap width as
  // the drawing below uses.
  const float textTop = 5.0f + std::max(titleHeight + 5.0f, 23.0f);
  drawList->AddRectFilled(at, offset(at, width, std::max(54.0f, textTop + textHeight + 8.0f)),
                          available ? kPanelFillShown : kPanelFillUnavailable, 4.0f);
  drawList->AddText(font, size, offset(at, 8.0f, 5.0f), available ? kShownTitle : kUnavailableTitle,
                    title, nullptr, wrap);
  drawList->AddText(font, size, offset(at, 8.0f, textTop), available ? kShownText : kUnavailableText,
                    text, nullptr, wrap);
}

// Whether a wall of the live view is still moving toward its fade level, or about to.
bool wallFadesMoving(const WallFadeTracker& fades) {
  for (const auto& [id, state] : fades.walls) {
    // The level is compared exactly, so a fade counts as finished once it has landed on 0 or 1
    // precisely. Until then the scene key stays 0 and the image is rendered on each call.
    if (state.pendingTarget != state.target || state.level != (state.target ? 1.0f : 0.0f))
      return true;
  }
  return false;
}

// A running hash: each add continues from the previous value, so the order of the calls is part of
// the result. Values are told apart by position, not by name.
struct ImageKey {
  uint64_t hash = kFnvOffsetBasis;
  template <typename T>
  void add(const T& value) {
    // Hashes the raw bytes of the value, so the type has to be trivially copyable, and padding
    // inside it would count too. Small arrays of one element type, as used below, have no padding
    // between their elements.
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) hash = fnv1aStep(hash, b);
  }
  void add(std::string_view text) { hash = fnv1aStep(hash, hashText(text)); }
};

// A digest of everything the scene image shows but the live local field drawn over it, or 0
// while the image changes by itself (a radio map being built, walls fading). A project change
// shows through its static geometry, through the coverage it updates and through the radio map's
// key; a field surface through its study, its restarts, its step and its colour image; a combined
// field through its picture's key.
uint64_t sceneImageKey(const SceneViewRecords& r, const ViewSettings& shown,
                       const SceneRenderInputs& in) {
  const Renderer& gpu = r.renderer;
  if (wallFadesMoving(gpu.liveFades)) return 0;
  // Here 0 can mean that the map is off or that it is not at rest; the next test tells the two
  // apart and gives up only in the second case.
  const uint64_t radioMap =
      in.view.radioMap
          ? radioMapRestingVersion(gpu.radioMap, r.document.project, in.view.radioMapSettings)
          : 0;
  if (in.view.radioMap && radioMap == 0) return 0;
  SceneFrame frame;
  frame.bounds = gpu.coverageBounds;
  frame.yaw = gpu.camera.yaw;
  frame.pitch = gpu.camera.pitch;
  frame.showWalls = in.showWalls;
  frame.showFurniture = in.showFurniture;
  ImageKey key;
  key.add(sceneChangeHash(r.document.project, in.view.mesh, frame, {}, gpu.renderStages[4]));
  // The explicit string_view is needed: a std::string would match the template overload better and
  // have its object bytes hashed, pointer included, instead of its text.
  key.add(std::string_view(viewSettingsToJson(shown).dump()));
  key.add(coveragePalette);
  key.add(gpu.camera.yaw);
  key.add(gpu.camera.pitch);
  key.add(gpu.camera.distance);
  key.add(gpu.camera.pan);
  key.add(gpu.coverageBounds);
  key.add(glTextureContentVersion(gpu.coverage.powerField.handle.name));
  key.add(radioMap);
  key.add(in.width);
  key.add(in.height);
  // The last flag records whether there is a walker at all. Without it, a walker standing at the
  // origin would hash like none, since a missing one is added as a zero point further down.
  key.add(std::array<bool, 4>{in.showCoverage, in.waveVisualsAllowed, in.animateAllPaths,
                              in.walker.has_value()});
  key.add(in.pulseTimeNs);
  if (in.field) {
    const FieldStepper& f = gpu.field;
    key.add(std::array<uint64_t, 4>{f.configurationHash, f.generation, f.stepCount,
                                    glTextureContentVersion(f.colour.handle.name)});
  }
  key.add(int32_t(in.liveVolumeView));
  // Only the presence of the slice pointer is tested. The picture it points to is not filled yet
  // when the key is made, so the key is taken from the local volume's own slice and settings.
  if (in.slice) {
    const LocalVolumeState& v = r.localVolume;
    if (!v.slice) return 0;
    key.add(combinedFieldPictureKey(*v.slice, v.sliceRevision, v.sliceSettings));
  }
  key.add(in.walker.value_or(PlanPoint(0.0f)));
  const RadioPath path = in.selectedPath.value_or(RadioPath{});
  key.add(std::array<float, 5>{float(path.index), path.point.x, path.point.y, path.point.z,
                               path.length});
  // 0 is reserved for "do not reuse the image", so a hash that happens to come out as 0 is passed
  // on as 1.
  return key.hash != 0 ? key.hash : 1;
}

// The scene key with the live local field drawn over it: the placed field changes with its
// steps and its look. 0 when the scene key is.
uint64_t withLiveField(uint64_t sceneKey, const SceneViewRecords& r) {
  if (sceneKey == 0) return 0;
  const LocalVolumeState& v = r.localVolume;
  const VolumeFieldDisplay& d = r.liveFieldDisplay;
  ImageKey key;
  // Continues from the scene key, so a change of the scene changes this key as well, even when the
  // live field rests.
  key.hash = sceneKey;
  // The step count alone would not do: a newly installed field can stand at the same step as the
  // one before it.
  key.add(std::array<uint64_t, 2>{v.installs, v.liveStepper.stepCount});
  key.add(std::array<float, 2>{d.opacity, d.intensity});
  key.add(std::array<int32_t, 3>{d.quality, d.component, int32_t(v.liveFieldActive)});
  return key.hash != 0 ? key.hash : 1;
}

// The width of the view buttons on one line, each with its icon and spacing.
float viewButtonsWidth() {
  const ImGuiStyle& style = ImGui::GetStyle();
  // With a 13 px font, a frame padding of 4 and a spacing of 8, this adds 13 + 8 + 8 + 8 = 37 px
  // to each label.
  const float extra =
      ImGui::GetFontSize() + 8.0f + 2.0f * style.FramePadding.x + style.ItemSpacing.x;
  float width = 0.0f;
  // Buttons that come and go with the state, such as "Controls" or "Combined field", are left out,
  // so their appearing does not itself fold the row.
  for (const char* label : {"Architectural field", "Local field", "3D radio map", "Camera",
                            "Move objects", "Height slice"})
    width += textWidth(visiblePart(translateLabel(label))) + extra;
  return width;
}

void radioMapCaption(ImDrawList* drawList, ImVec2 min, const RadioMapSettings& settings) {
  const bool weak = settings.display == RadioMapDisplay::weakAreas;
  char text[160];
  // The translated text is the format string, so each translation has to keep exactly one
  // floating-point conversion. A threshold of -85.4 is shown as -85.
  std::snprintf(text, sizeof text,
                translate(weak ? "Weak areas: below %.0f dBm" : "Coverage boundary: %.0f dBm"),
                double(settings.thresholdDbm));
  drawList->AddText(offset(min, 12.0f, 12.0f), weak ? kWeakAreasCaption : kBoundaryCaption, text);
}

}  // namespace

// The flag flips first and decides the rest: turning the view off returns at once and does not
// bring back what turning it on had closed.
void toggleArchitecturalField(const FieldViewSwitchRecords& r) {
  r.viewSettings.architecturalVolume = !r.viewSettings.architecturalVolume;
  if (!r.viewSettings.architecturalVolume) return;
  r.viewSettings.radioMap = false;
  r.viewSettings.heightSlice = false;
  r.coverage.fieldDirty = true;
  leaveLocalField(r);
  enterFieldView(r, true);  // the architectural waves start at once
}

void toggleLocalField(const FieldViewSwitchRecords& r) {
  r.liveFieldDisplay.volumetric = !r.liveFieldDisplay.volumetric;
  // The controls window opens and closes with the view, though it can be closed on its own and
  // reopened with "Controls".
  r.volumetricOpen = r.liveFieldDisplay.volumetric;
  if (!r.liveFieldDisplay.volumetric) return;
  // Playing starts only when a live field is already active; otherwise the view opens at rest.
  r.localVolume.playing = r.localVolume.liveFieldActive;
  r.viewSettings.architecturalVolume = false;
  r.viewSettings.radioMap = false;
  r.viewSettings.heightSlice = false;
  r.coverage.fieldDirty = true;
  r.local3DOpen = false;
  enterFieldView(r, false);
}

// Unlike the other two toggles, this one leaves the height slice as it is and does not mark the
// coverage field dirty.
void toggleRadioMap(const FieldViewSwitchRecords& r) {
  r.viewSettings.radioMap = !r.viewSettings.radioMap;
  if (!r.viewSettings.radioMap) return;
  r.viewSettings.architecturalVolume = false;
  leaveLocalField(r);
  enterFieldView(r, false);
}

void scene(const SceneViewRecords& r, glm::vec2 size) {
  const PlanGeometry& geometry = refreshPlanGeometry(r.document.planGeometry, r.document.project);
  // Taken once, before the buttons are drawn. Switching the combined field below therefore shows
  // in the buttons and in the image with the next call, while the settings read directly from the
  // records change within this one.
  const CombinedFieldState combined = combinedFieldState(r.localVolume);
  OrbitCamera& camera = r.renderer.camera;
  bool failed = false;
  {
    ui::Child child("3D", toImVec2(size), true,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // When the child reports that it is not visible, the tour, the ticks and the rendering are
    // skipped; the tools window is separate and is still drawn.
    if (!child) {
      viewToolsWindow(r.viewToolsPanel);
      return;
    }
    wrappedText(translate("3D OVERVIEW"));
    ImGui::SameLine();
    if (smallButton("Reset camera")) {
      r.viewTools.tourPlaying = false;
      // The default camera comes first because the focus calls then frame the field on top of it.
      // If both fields apply, the local volume is framed last.
      camera = OrbitCamera{};
      if (combined.shown) focusCombinedField(r.renderer, r.localVolume);
      if (r.liveFieldDisplay.volumetric)
        focusLocalVolume(r.renderer, r.volumeSettings, r.document);
      workspaceChanged(r.document);
    }
    ImGui::SameLine();
    if (smallButton("3D tools")) r.viewTools.viewToolsOpen = !r.viewTools.viewToolsOpen;

    // A tour needs two viewpoints to move between, and it pauses during a video export without
    // being ended.
    if (r.viewTools.tourPlaying && !r.video.exportRunning &&
        r.viewTools.tourViewpoints.size() >= 2) {
      // Capping the elapsed time makes the last pose exact: at 9.95 s of a 10 s tour a slow frame
      // would give 10.05, which becomes 10, so the fraction is 1 and the tour stops below.
      r.viewTools.tourElapsed =
          std::min(r.viewTools.tourElapsed + std::min(kMaxTourStepS, ImGui::GetIO().DeltaTime),
                   r.viewTools.tourSeconds);
      const Viewpoint pose = evaluateCameraTour(r.viewTools.tourViewpoints,
                                                r.viewTools.tourElapsed / r.viewTools.tourSeconds);
      camera.yaw = pose.yaw;
      camera.pitch = pose.pitch;
      camera.distance = pose.zoom;
      camera.pan = pose.pan;
      if (r.viewTools.tourElapsed >= r.viewTools.tourSeconds) r.viewTools.tourPlaying = false;
    }
    // Both ticks run before the image key is computed, so what they change is taken into account
    // by the image of this same call.
    r.commands.tickExchangeSlice();
    r.localVolumeView.commands.tick();

    // A narrow column keeps its image: the view buttons fold into one popup there.
    const float lineWidth =
        ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x;
    // On a line of 200 px, buttons that need 450 px would take more than two rows (400 px) and
    // fold; at 390 px they stay and wrap.
    const bool folded = viewButtonsWidth() > kFoldedViewRows * lineWidth;
    bool popupOpen = false;
    if (folded) {
      ImGui::SameLine();
      if (smallButton("View modes")) ImGui::OpenPopup(translateLabel("View modes"));
      popupWidth("View modes");
      popupOpen = ImGui::BeginPopup(translateLabel("View modes"));
    }
    // While folded with the popup closed, none of these buttons exist, and the recorded button
    // centres keep their last values.
    if (!folded || popupOpen) {
      if (!folded) ImGui::SameLine();
      if (segmentButton("Architectural field", r.viewSettings.architecturalVolume))
        toggleArchitecturalField(r.fieldViewSwitch);
      ImGui::SameLine();
      if (segmentButton("Local field", r.liveFieldDisplay.volumetric))
        toggleLocalField(r.fieldViewSwitch);
      // In a column that is narrow but not folded, this button begins a new row. Inside the popup
      // it stays on the line whatever the column's width.
      if (folded || lineWidth > textWidth(translate("3D radio map")) + kRadioMapButtonMarginPx)
        ImGui::SameLine();
      if (segmentButton("3D radio map", r.viewSettings.radioMap))
        toggleRadioMap(r.fieldViewSwitch);
      if (r.liveFieldDisplay.volumetric) {
        ImGui::SameLine();
        if (actionButton("Controls")) r.volumetricOpen = true;
        ImGui::SameLine();
        if (actionButton("Focus region"))
          focusLocalVolume(r.renderer, r.volumeSettings, r.document);
      }
      // The switch stays visible while it is on even if the field has become unavailable;
      // otherwise there would be no way here to turn it off.
      if (combined.available || combined.switchOn) {
        ImGui::SameLine();
        bool on = combined.switchOn;
        if (toggleSwitch("Combined field", &on)) setCombinedFieldActive(r.localVolume, on);
        ImGui::SameLine();
        if (actionButton("Field controls")) openFieldControls(r.waveField);
      }
      {
        ui::IdScope interaction("3d_interaction");
        ImGui::SameLine();
        // The second test keeps a click on the mode already chosen from writing the preferences
        // again. The same holds for "Move objects".
        if (segmentButton("Camera", !r.sceneView.moveObjectsMode) && r.sceneView.moveObjectsMode)
          setInteractionMode(r, false);
        r.sceneView.interactionButtonCentres[0] = itemCentre();
        ImGui::SameLine();
        {
          ui::Disabled refused(r.liveFieldDisplay.volumetric || combined.switchOn ||
                               r.video.exportRunning);
          if (segmentButton("Move objects", r.sceneView.moveObjectsMode) &&
              !r.sceneView.moveObjectsMode)
            setInteractionMode(r, true);
        }
        r.sceneView.interactionButtonCentres[1] = itemCentre();
      }
      heightSliceControls(r.viewToolsPanel);
      if (popupOpen) ImGui::EndPopup();
    }

    // What the image shows and how big it is.
    const glm::vec2 available = toVec2(ImGui::GetContentRegionAvail());
    const bool localField = r.liveFieldDisplay.volumetric;
    const bool combinedShown = combined.switchOn && combined.shown;
    // A copy, changed for this image only: the user's settings stay untouched and apply again once
    // the combined or local field is left.
    ViewSettings shown = r.viewSettings;
    if (combined.switchOn || localField) {
      shown.visible = false;
      shown.clean = true;
      shown.field = false;
      shown.architecturalVolume = false;
    }
    // The refit had to wait for this point, because framing the selection needs the size of the
    // image.
    if (r.sceneView.sceneRefitPending) {
      fitSceneToSelection(r.renderer, r.sceneView, available);
      r.sceneView.sceneRefitPending = false;
    }
    const std::optional<PlanPoint> walker = walkthroughPosition(r.exploration, r.document);
    // Without a graphics device (an App driven headless) nothing is rendered; the controls and
    // the gestures of the view still run.
    const bool device = r.renderer.context != nullptr;
    // A recorded error holds back further rendering until "Retry 3D view" clears it, so a failing
    // scene is not tried and reported again on every call.
    if (r.sceneView.sceneRenderError.empty() && device) {
      try {
        SceneRenderInputs in;
        in.width = int(available.x);
        in.height = int(available.y);
        in.showCoverage = r.plan.showCoverage && r.coverage.receptionError.empty() &&
                          !combined.switchOn && !localField;
        in.showFurniture = r.plan.showFurniture;
        in.showWalls = r.plan.showStructure;
        in.waveVisualsAllowed = !combined.switchOn && !localField;
        in.pulseTimeNs = r.waveField.fieldTime;
        // A negative index means no selection. The upper test covers a receiver path list that has
        // become shorter than the remembered index.
        if (r.coverage.selectedPath >= 0 &&
            std::size_t(r.coverage.selectedPath) < r.coverage.receiverPaths.size())
          in.selectedPath = r.coverage.receiverPaths[std::size_t(r.coverage.selectedPath)];
        in.animateAllPaths = r.waveField.allPathTrails;
        in.view = sceneRenderView(shown);
        if (r.viewSettings.field && !combined.switchOn && !localField)
          in.field = fieldSurfaceOf(r.renderer, r.viewSettings.fieldSettings);
        in.walker = walker;
        in.liveVolumeView = localField;
        // The inputs keep a pointer into this frame, so it must live as long as they do. Its
        // content is filled in later, and only if the scene has to be rendered.
        SceneSliceFrame sliceFrame;
        if (combinedShown && r.localVolume.slice) in.slice = &sliceFrame.slice;
        in.timelineTime = -1.0;
        // An image that would come out the same is not rendered again, so an idle view rests;
        // a live field that moves over a still scene is drawn again over the scene kept.
        const uint64_t sceneKey = sceneImageKey(r, shown, in);
        const uint64_t key = localField ? withLiveField(sceneKey, r) : sceneKey;
        // The content version catches what the key cannot: something else may have drawn into the
        // same texture since this view last did.
        const bool current = key != 0 && key == r.sceneView.sceneImageKeyShown &&
                             r.renderer.sceneTexture &&
                             glTextureContentVersion(r.renderer.sceneTexture.handle.name) ==
                                 r.sceneView.sceneImageVersion;
        if (!current) {
          // Cleared before any work, so that an exception halfway leaves no key claiming that a
          // half-drawn image is current.
          r.sceneView.sceneImageKeyShown = 0;
          if (in.slice)
            fillSceneSlice(*r.localVolume.slice, r.localVolume.sliceSettings, sliceFrame);
          ProfileScope scope(kProfileSceneRender);
          // If only the live field moved, the kept scene is put back and the costly scene render
          // is skipped. The scene is kept before the field is drawn over it, so the copy never
          // contains an old field; a scene key of 0 is not kept.
          if (!localField || !restoreSceneImage(r.renderer, sceneKey)) {
            r.renderer.renderScene(r.document.project, geometry, in);
            ++r.sceneView.sceneRenders;
            if (localField && sceneKey != 0) keepSceneImage(r.renderer, sceneKey);
          }
          renderLocalVolume(r.localVolumeView);
          // Waiting for the graphics work inside the scope makes the profiler count it as part of
          // the scene render.
          if (scope.active) finishGl();
          r.sceneView.sceneImageKeyShown = key;
          // Read after the last drawing step; an earlier version number would make the image look
          // outdated in the next call.
          r.sceneView.sceneImageVersion =
              glTextureContentVersion(r.renderer.sceneTexture.handle.name);
        }
      } catch (const std::exception& failure) {
        r.sceneView.sceneRenderError = reportError(failure.what(), std::source_location::current());
        // Whatever drives the view forward is stopped, so neither waves, field nor tour run on
        // behind the error message.
        r.waveField.fieldPlaying = false;
        r.localVolume.playing = false;
        r.viewTools.tourPlaying = false;
      }
    }
    failed = !r.sceneView.sceneRenderError.empty();
    if (failed) {
      wrappedText(translate(r.sceneView.sceneRenderError.c_str()));
      if (actionButton("Retry 3D view")) r.sceneView.sceneRenderError.clear();
    } else {
      // ImGui does not accept an invisible button of zero size, which a very small window would
      // otherwise produce.
      const glm::vec2 image = glm::max(available, glm::vec2(1.0f));
      ImGui::InvisibleButton("scene_view", toImVec2(image),
                             ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                                 ImGuiButtonFlags_MouseButtonMiddle);
      recordItem("scene_view", "");
      const bool hovered = ImGui::IsItemHovered();
      const glm::vec2 min = toVec2(ImGui::GetItemRectMin());
      r.sceneView.sceneViewportMin = min;
      r.sceneView.sceneViewportSize = image;
      const ImVec2 imMin = toImVec2(min);
      const ImVec2 imSize = toImVec2(image);
      ImDrawList* drawList = ImGui::GetWindowDrawList();
      // The scene texture's first row is its top row.
      if (device)
        drawList->AddImage(imguiTextureId(r.renderer.sceneTexture), imMin, toImVec2(min + image),
                           ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f));

      localVolumeOverlay(r.localVolumeView, drawList, imMin, imSize);
      if (r.viewSettings.architecturalVolume && !combinedShown && !localField)
        drawTranslatedText(drawList, offset(imMin, 12.0f, 12.0f), kArchitecturalCaption,
                           "ARCHITECTURAL FIELD / path approximation / visual wave spacing");
      r.sceneView.sceneViewportCentre = min + image * 0.5f;
      if (combined.switchOn) combinedFieldPanel(drawList, imMin, image.x, combinedShown);
      if (!combined.switchOn && !localField && r.viewSettings.legend && !r.viewSettings.field)
        drawWaveLegend(drawList, offset(imMin, 12.0f, 12.0f), image.x - 24.0f, &r.document.project);
      if (r.viewSettings.radioMap &&
          r.viewSettings.radioMapSettings.display != RadioMapDisplay::fullMap)
        radioMapCaption(drawList, imMin, r.viewSettings.radioMapSettings);
      receptionObstructionOverlay(r.reception, r.document, r.viewSettings,
                                  r.liveFieldDisplay.volumetric,
                                  SceneImage{r.renderer.viewProjection, min, image});

      // The tools over the image are asked first; one that uses the mouse owns the left button.
      const bool rectangleSelection = r.sceneView.sceneRectSelection.active;
      // This call may begin or end a middle-button capture, so the owner is read only after it. A
      // negative owner means that no canvas holds the button.
      const float middleDrag = canvasMiddleDrag(r.mainWindow, r.input, r.video.exportRunning,
                                                kSceneCanvas, hovered && !rectangleSelection);
      const bool captured = r.mainWindow.middleCaptureOwner == kSceneCanvas;
      // False during a capture even when this view owns it, so the tools and the other camera
      // gestures rest until the middle button is released.
      const bool interactive = hovered && r.mainWindow.middleCaptureOwner < 0;
      bool toolUsedMouse = heightSliceHandle(r.viewToolsPanel, min, image, interactive);
      const bool probeUsedMouse =
          radioMapProbeOverlay(r.radioMapPanel, min, image, interactive);
      // The two results are joined after both calls. Writing the second call behind || would skip
      // it whenever the first tool had used the mouse.
      toolUsedMouse = toolUsedMouse || probeUsedMouse;
      if (!probeUsedMouse && !r.sceneView.moveObjectsMode)
        toolUsedMouse =
            sectionProbe(r.viewToolsPanel, min, image, interactive) || toolUsedMouse;
      if (!toolUsedMouse)
        toolUsedMouse = sceneInteraction(r, glm::vec2(imMin.x, imMin.y),
                                         glm::vec2(imSize.x, imSize.y), interactive);

      const ImGuiIO& io = ImGui::GetIO();
      // A captured drag keeps zooming after the pointer has left the image.
      if (!r.video.exportRunning && (interactive || captured)) {
        // The camera is saved with the project: turning, panning or zooming it is a change of
        // it, as framing a selection or a region is not.
        const OrbitCamera unmoved = camera;
        bool moved = false;
        if (interactive && !toolUsedMouse && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
          r.viewTools.tourPlaying = false;
          camera.yaw += io.MouseDelta.x * kOrbitYawPerPx;
          camera.pitch =
              std::clamp(camera.pitch + io.MouseDelta.y * kOrbitPitchPerPx, kMinPitch, kMaxPitch);
          moved = true;
        }
        if (interactive && !rectangleSelection && ImGui::IsMouseDragging(ImGuiMouseButton_Right)) {
          r.viewTools.tourPlaying = false;
          r.renderer.panCamera(io.MouseDelta.x, io.MouseDelta.y, image.y);
          moved = true;
        }
        const float wheel = interactive ? io.MouseWheel : 0.0f;
        if (wheel != 0.0f || captured) r.viewTools.tourPlaying = false;
        if (!rectangleSelection) {
          // Fields seen close up may be approached to 0.04 m. The clamp below runs without any
          // input too, so a camera at 0.1 m goes back to 0.25 m once such a field is left.
          const float minimum = combinedShown || localField ? kMinCloseDistanceM : kMinDistanceM;
          const float before = camera.distance;
          // The wheel's sign is turned round so that scrolling up comes closer: one step up from
          // 11 m gives 11 / 1.1 = 10 m.
          const float after = std::clamp(
              std::exp(middleDrag * kDragZoomPerPx * r.preferences.smoothZoomSensitivity) *
                  std::pow(kWheelZoomStep, -wheel) * before,
              minimum, kMaxDistanceM);
          camera.distance = after;
          if (wheel != 0.0f || middleDrag != 0.0f) {
            // The scene point under the anchor stays under it.
            const glm::vec2 anchor =
                captured ? r.mainWindow.middleCapturePress : toVec2(io.MousePos);
            // Going from 11 to 10 m makes the factor 1 - 1.1 = -0.1, so an anchor 200 px right of
            // the centre pans by -20 px. At a distance limit before and after are equal and
            // nothing shifts.
            const glm::vec2 shift =
                (anchor - r.sceneView.sceneViewportCentre) * (1.0f - before / after);
            r.renderer.panCamera(shift.x, shift.y, image.y);
            moved = true;
          }
        }
        // A gesture alone is not enough: dragging against the pitch limit, for instance, can leave
        // the camera as it was, and then no change is reported.
        workspaceChanged(r.document, moved && camera != unmoved);
      }

      const char* orbitHint = r.sceneView.moveObjectsMode
                                  ? "Left: move | Middle: zoom | Right: pan"
                                  : "Left: orbit | Middle: zoom | Right: pan";
      const char* hint = orbitHint;
      // Pressing Shift shows the selection keys before a drag begins, but a running middle-button
      // zoom keeps its own hint.
      if (!captured && (rectangleSelection || io.KeyShift))
        hint = "Shift-drag: select | Ctrl+Shift: add | Esc: cancel";
      drawViewportCaption(drawList, imMin, imSize, hint);
    }
  }
  // Drawn after the child has closed, as a window of its own, and also when rendering failed. The
  // point details need a working view and are left out in that case.
  viewToolsWindow(r.viewToolsPanel);
  if (!failed) radioMapPointDetails(r.radioMapPanel);
}

}  // namespace pelk
