// The live local field in the 3D view: the field drawn into the scene, the region box over the
// image, the playback bar and the "Volumetric field" window.
#include <imgui.h>

#include <algorithm>
#include <exception>
#include <source_location>

#include "app/app_live_field.hpp"
#include "app/app_local_volume.hpp"
#include "app/document_state.hpp"
#include "app/error_report.hpp"
#include "app/live_field_batch.hpp"
#include "app/live_field_sprites.hpp"
#include "app/local_volume_state.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/view_commands.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "app/workspace_state.hpp"
#include "i18n/translation.hpp"
#include "model/elements.hpp"
#include "render/renderer.hpp"
#include "ui/floating_windows.hpp"
#include "ui/main_views.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

// The region box and its label use this colour while a live field is active, and kRegionStale
// while the field has to be rebuilt.
constexpr ImU32 kRegionCurrent = IM_COL32(92, 222, 197, 185);
constexpr ImU32 kRegionStale = IM_COL32(255, 189, 99, 200);
constexpr ImU32 kEmitterMark = IM_COL32(246, 211, 126, 230);
constexpr float kMinRegionSpanM = 0.05f;
constexpr float kMaxRegionSpanM = 10.0f;
// The shortest side is held to a sixteenth of the longest, so a region of 10 m is at least 0.625 m
// thick.
constexpr float kMinProportion = 0.0625f;

// A scene point (plan x, height, plan y) on the viewport; z is its depth, visible within 0..1.
glm::vec3 projectPoint(const std::array<float, 16>& m, glm::vec3 p, ImVec2 origin, ImVec2 size) {
  // The matrix is stored by columns: elements 0, 4, 8 and 12 together form the row that gives x.
  const float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
  const float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
  const float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
  const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
  // The division is impossible here, so the point gets depth -1, which visible() rejects.
  if (w == 0.0f) return {0.0f, 0.0f, -1.0f};
  // Normalized coordinates run from -1 to 1 with y upwards, while the viewport's y runs downwards,
  // hence the opposite signs. On a viewport 800 wide, x / w = 0 lands 400 to the right of the
  // origin and y / w = 1 on the top edge.
  return {(x / w + 1.0f) * size.x * 0.5f + origin.x, (1.0f - y / w) * size.y * 0.5f + origin.y,
          z / w};
}

// Tests depth alone. Points beyond the sides of the viewport pass, and the overlay's clip
// rectangle cuts off what they draw.
bool visible(glm::vec3 p) { return p.z >= 0.0f && p.z <= 1.0f; }

// Two columns unless they would be narrower than 11 font sizes each.
bool twoColumns() { return availableWidth() >= 22.0f * ImGui::GetFontSize(); }

}  // namespace

// Draws the live field into the renderer's scene target with the camera and matrix of the 3D view.
// It does nothing unless volumetric display is on, a field is active and its stepper is
// configured.
void renderLocalVolume(const LocalVolumeViewRecords& r) {
  LocalVolumeState& v = r.localVolume;
  if (!r.liveFieldDisplay.volumetric || !v.liveFieldActive || !v.liveStepper.configured()) return;
  // A running batch owns the field: the sprites of its last round, or those coloured before it
  // began, are drawn.
  const bool fieldInUse =
      stepsOffFrame(v.liveStepper) && v.liveBatch->runner.busy();
  try {
    VolumePlacement placement;
    placement.viewProjection = r.renderer.viewProjection;
    placement.origin = v.scene.origin;
    placement.target = &r.renderer.sceneTarget;
    placement.opacity = r.liveFieldDisplay.opacity;
    placement.spritesPerAxis = liveFieldSprites(r.liveFieldDisplay.quality);
    placement.fieldInUse = fieldInUse;
    v.liveStepper.render(r.renderer.sceneTargetWidth, r.renderer.sceneTargetHeight,
                         r.renderer.camera.yaw, r.renderer.camera.pitch,
                         r.liveFieldDisplay.intensity, r.liveFieldDisplay.component,
                         VolumeFieldView::stored, &placement);
  } catch (const std::exception& failure) {
    // A failed draw takes the field out of use: ready is cleared and the reason is passed to
    // invalidate, so the exception does not leave the frame half drawn.
    v.ready = false;
    r.commands.invalidate(reportError(failure.what(), std::source_location::current()));
  }
}

// Shows the region of the current settings, which may differ from the field last built. The box is
// therefore drawn without an active field too, in the stale colour and with the label asking for a
// rebuild.
void localVolumeOverlay(const LocalVolumeViewRecords& r, ImDrawList* drawList, ImVec2 origin,
                        ImVec2 size) {
  if (!r.liveFieldDisplay.volumetric) return;
  const LocalVolumeState& v = r.localVolume;
  glm::vec3 centre{0.0f};
  glm::vec3 extents{0.0f};
  try {
    centre = localVolumeCenter(r.document, r.volumeSettings);
    const VolumeGridPlan plan = planVolumeGrid(r.volumeSettings);
    // The sides come from the grid plan and not from span times proportions, so the box shows what
    // the planned grid covers.
    extents = {plan.extents[0], plan.extents[1], plan.extents[2]};
  } catch (const std::exception&) {
    return;  // the settings' own message is in the window
  }
  const std::array<float, 16>& m = r.renderer.viewProjection;
  std::array<glm::vec3, 8> corners;
  for (int i = 0; i < 8; ++i) {
    // Each bit of the corner number picks a side of one axis: bit 1 for x, 2 for y and 4 for z.
    // Corner 5 is therefore +x, -y, +z.
    const glm::vec3 sign{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
    const glm::vec3 plan = centre + sign * extents;
    // Plan coordinates keep the height in z, while the scene has it in y, so the two are swapped
    // before projecting.
    corners[std::size_t(i)] = projectPoint(m, {plan.x, plan.z, plan.y}, origin, size);
  }
  drawList->PushClipRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), true);
  const ImU32 colour = v.liveFieldActive ? kRegionCurrent : kRegionStale;
  for (int a = 0; a < 8; ++a)
    for (int bit : {1, 2, 4}) {
      // Setting one bit leads to the neighbouring corner along that axis. From corner 3 just bit 4
      // gives a new one, 7. A bit already set gives the same corner and is skipped, so the 24
      // combinations leave the 12 edges, each drawn once.
      const int b = a | bit;
      if (b == a) continue;
      const glm::vec3 p = corners[std::size_t(a)], q = corners[std::size_t(b)];
      // An edge with one end outside the depth range is dropped whole and not shortened, because
      // the projected position of such an end cannot be relied on.
      if (visible(p) && visible(q))
        drawList->AddLine(ImVec2(p.x, p.y), ImVec2(q.x, q.y), colour, 1.3f);
    }
  for (int32_t i = 0; i < r.document.project.emitterCount(); ++i) {
    const Source& emitter = r.document.project.emitter(i);
    if (!emitter.enabled) continue;
    const glm::vec3 p =
        projectPoint(m, {emitter.pos.x, emitter.height, emitter.pos.y}, origin, size);
    if (visible(p)) drawList->AddCircle(ImVec2(p.x, p.y), 3.0f, kEmitterMark, 12, 1.5f);
  }
  drawTranslatedText(drawList, ImVec2(origin.x + 12.0f, origin.y + 12.0f), colour,
                     v.liveFieldActive ? "LOCAL VOLUME" : "LOCAL VOLUME / REBUILD REQUIRED");
  drawList->PopClipRect();
}

// Serves both the bar over the 3D view and the foot of the window, where embedded leaves out the
// button that would open that same window. It calls tick before drawing, so the widgets below show
// the state after it.
void localVolumePlayback(const LocalVolumeViewRecords& r, bool embedded) {
  LocalVolumeState& v = r.localVolume;
  r.commands.tick();
  ui::IdScope scope("local-volume-playback");
  {
    ui::Disabled inactive(!v.liveFieldActive);
    if (actionButton(v.playing ? "Pause" : "Play")) v.playing = !v.playing;
    ImGui::SameLine();
    if (actionButton("Restart")) {
      try {
        // A batch may still be stepping the field outside the frame, so it is settled before the
        // stepper is cleared. Clearing first would change the field under the running batch.
        settleLiveField(r.localVolume);
        v.liveStepper.clear();
      } catch (const std::exception& failure) {
        v.ready = false;
        r.commands.invalidate(reportError(failure.what(), std::source_location::current()));
      }
    }
  }
  ImGui::SameLine();
  if (v.constructing) {
    // This just asks the construction to stop. The button remains until constructing is cleared
    // elsewhere.
    if (actionButton("Cancel construction")) v.constructionStop.request_stop();
  } else if (actionButton(v.liveFieldActive ? "Rebuild field" : "Build field")) {
    r.commands.build();
  }
  if (!embedded) {
    ImGui::SameLine();
    if (actionButton("Field controls")) r.volumetricOpen = true;
  }
  if (v.liveFieldActive) {
    ImGui::SameLine();
    if (availableWidth() > 110.0f) {
      ImGui::Text("%.3f ns", volumeTime(v.liveStepper.stepCount, v.liveStepper.grid.dt));
      ImGui::SameLine();
      ImGui::TextDisabled("%s", translate("Local electric field / V/m | cyan + / rose -"));
    } else {
      // Ends the line opened by SameLine, so that a status message starts on a line of its own
      // when the time and legend do not fit.
      ImGui::NewLine();
    }
    // The ordinary status is recognized by its exact text and not repeated under the bar. Changing
    // that text where it is set requires the same change here.
    if (r.liveFieldDisplay.status != "Live local field")
      wrappedText(translate(r.liveFieldDisplay.status.c_str()));
  } else {
    wrappedText(translate(v.constructing ? "Preparing the local field..."
                                         : r.liveFieldDisplay.status.c_str()));
  }
}

void localVolumeWindow(const LocalVolumeWindowRecords& r) {
  if (!r.volumetricOpen) return;
  ImGui::SetNextWindowSize(ImVec2(480.0f, 760.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Volumetric field", &r.volumetricOpen);
  if (!window) return;
  if (!r.liveFieldDisplay.volumetric) {
    wrappedText(translate("Enable the corresponding field mode to use these controls."));
    return;
  }
  CompactStyleScope compact;
  bool edited = false;
  bool startEdit = false;
  // Holds the settings as they were before this frame's widgets, to go back to if the edited ones
  // cannot be planned.
  const VolumeStudySettings before = r.volumeSettings;
  VolumeStudySettings& s = r.volumeSettings;
  {
    // The playback bar below may wrap its message: the area leaves room for what it took.
    const float room = heightAboveFooter("volumetric_footer", 130.0f);
    ui::Child area("Local field settings", ImVec2(0.0f, std::max(room, 120.0f)), false);
    ui::SeparatorText("Study region");
    ImGui::TextDisabled("%s", translate("Local region / metres"));
    const glm::vec3 centre = localVolumeCenter(r.document, r.volumeSettings);
    float xy[2] = {centre.x, centre.y};
    if (ui::InputFloat2("Centre / XY", xy, "%.3f")) {
      // A custom centre replaces all three coordinates, so the current height is stored along with
      // the typed X and Y. The height field below stores the current X and Y for the same reason.
      s.center = {xy[0], xy[1], centre.z};
      s.customCenter = true;
      edited = true;
    }
    // Decided once and reused for the later column pairs, so that each Columns(2) gets its
    // matching Columns(1) even if the available width changes in between.
    const bool columns = twoColumns();
    if (columns) ImGui::Columns(2, "region_columns", false);
    float height = centre.z;
    if (ui::InputFloat("Height", &height, 0.05f, 0.1f, "%.3f")) {
      s.center = {centre.x, centre.y, height};
      s.customCenter = true;
      edited = true;
    }
    if (columns) ImGui::NextColumn();
    edited |= ui::SliderFloat("Region size", &s.span, kMinRegionSpanM, kMaxRegionSpanM, "%.3f m",
                              ImGuiSliderFlags_Logarithmic);
    if (columns) ImGui::Columns(1);
    if (actionButton("Centre on emitter")) {
      // The stored centre stays as it is. With the flag off, localVolumeCenter chooses the
      // position.
      s.customCenter = false;
      edited = true;
    }
    ImGui::SameLine();
    if (actionButton(r.localVolume.regionEditInPlan ? "Finish region edit" : "Edit in plan")) {
      r.localVolume.regionEditInPlan = !r.localVolume.regionEditInPlan;
      r.mainWindow.viewMode = ViewMode::split;
      r.plan.tool = 0;
      // Set when region editing is switched on and not when it is finished. The plan is fitted and
      // this window closed further down, after the child area has ended.
      startEdit = r.localVolume.regionEditInPlan;
    }
    int resolution = s.resolution;
    if (ui::SliderInt("Grid resolution", &resolution, 64, 512, "%d",
                      ImGuiSliderFlags_AlwaysClamp)) {
      s.resolution = resolution;
      edited = true;
    }
    if (ui::CollapsingHeader("Region shape")) {
      float size[3] = {s.span * s.proportions.x, s.span * s.proportions.y,
                       s.span * s.proportions.z};
      if (ui::InputFloat3("Size / XYZ m", size, "%.3f")) {
        // The longest side becomes the span and the others are stored relative to it. Sizes 2, 1
        // and 0.05 give a span of 2 and proportions 1, 0.5 and 0.0625: the last would be 0.025, so
        // it is raised to the minimum and that side becomes 0.125 m.
        const float largest = std::max({size[0], size[1], size[2]});
        s.span = std::clamp(largest, kMinRegionSpanM, kMaxRegionSpanM);
        for (int i = 0; i < 3; ++i)
          s.proportions[i] = std::clamp(size[i] / s.span, kMinProportion, 1.0f);
        edited = true;
      }
      if (actionButton("Cubic region")) {
        s.proportions = glm::vec3(1.0f);
        edited = true;
      }
    }
    if (actionButton("Expand at same detail")) {
      try {
        // If the expansion throws, the assignment does not take place, so the settings remain as
        // they were and edited is not set by this button.
        s = expandVolumeRegion(s, 1.25f);
        edited = true;
      } catch (const std::exception& failure) {
        r.liveFieldDisplay.status = reportError(failure.what(), std::source_location::current());
      }
    }
    try {
      // Planned in each frame that draws the area, so the figures follow the settings at once,
      // before a field is built from them.
      const VolumeGridPlan plan = planVolumeGrid(s);
      textTranslated("Grid: %d x %d x %d", plan.cells[0], plan.cells[1], plan.cells[2]);
      ImGui::TextDisabled("%s", formatTranslated("Cell spacing: %.2f mm",
                                                 double(plan.spacing) * 1000.0).c_str());
      ImGui::TextDisabled("%s", formatTranslated("GPU memory: at least %.0f MiB",
                                                 double(plan.gpuBytes) / 1048576.0).c_str());
    } catch (const std::exception& failure) {
      wrappedText(reportError(failure.what(), std::source_location::current()));
    }
    if (edited) {
      s.span = std::clamp(s.span, kMinRegionSpanM, kMaxRegionSpanM);
      try {
        // Called for its exception alone. Settings that cannot be planned are replaced by the copy
        // from the start of the frame, and regionChanged is then not called. The catch covers
        // regionChanged as well, so a failure there also restores the old settings.
        planVolumeGrid(s);
        r.commands.regionChanged();
      } catch (const std::exception& failure) {
        s = before;
        r.liveFieldDisplay.status = reportError(failure.what(), std::source_location::current());
      }
    }
    ui::SeparatorText("Appearance");
    if (columns) ImGui::Columns(2, "appearance_columns", false);
    // Appearance changes are reported as workspace changes and do not set edited, so they leave
    // the region and its field alone.
    workspaceChanged(r.document, ui::SliderFloat("Intensity", &r.liveFieldDisplay.intensity, 0.1f,
                                                 10000.0f, "%.1f", ImGuiSliderFlags_Logarithmic));
    if (columns) ImGui::NextColumn();
    workspaceChanged(r.document,
                     ui::SliderFloat("Opacity", &r.liveFieldDisplay.opacity, 0.0f, 1.0f, "%.2f"));
    if (columns) ImGui::Columns(1);
    if (columns) ImGui::Columns(2, "detail_columns", false);
    static const char* const kDetail[] = {"Low", "Medium", "High"};
    workspaceChanged(r.document,
                     ui::Combo("Visual detail", &r.liveFieldDisplay.quality, kDetail, 3));
    if (columns) ImGui::NextColumn();
    static const char* const kComponents[] = {"Ex", "Ey", "Ez", "Magnitude"};
    // Which component is shown is a way of looking at the field, saved but no change of it.
    ui::Combo("Component", &r.liveFieldDisplay.component, kComponents, 4);
    if (columns) ImGui::Columns(1);
  }
  if (startEdit) {
    const glm::vec3 c = localVolumeCenter(r.document, r.volumeSettings);
    // The box reaches a full span to each side of the centre, which leaves room around the region.
    // A centre at 1 m with a span of 2 m gives -1 to 3.
    r.plan.planFitBox = {c.x - s.span, c.y - s.span, c.x + s.span, c.y + s.span};
    r.plan.planFitBoxPending = true;
    r.plan.fitPlanRequested = true;
    r.volumetricOpen = false;
  }
  // Taken before the footer is drawn and passed to recordFooter after it. The height recorded
  // under this name is what heightAboveFooter reserves for the settings area above.
  const float footer = footerStart();
  ImGui::Separator();
  localVolumePlayback(r.localVolumeView, true);
  if (actionButton("Focus region")) focusLocalVolume(r.renderer, r.volumeSettings, r.document);
  ImGui::SameLine();
  if (actionButton("Advanced study")) {
    // The advanced window takes over from volumetric display, so the mode is switched off as this
    // window closes and the other opens.
    r.liveFieldDisplay.volumetric = false;
    r.local3DOpen = true;
    r.volumetricOpen = false;
  }
  recordFooter("volumetric_footer", footer);
}

}  // namespace pelk
