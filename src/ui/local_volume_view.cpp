// The live local field in the 3D view: the field drawn into the scene, the region box over the
// image, the playback bar and the "Volumetric field" window.
#include <imgui.h>

#include <algorithm>
#include <exception>
#include <source_location>

#include "app/app.hpp"
#include "app/error_report.hpp"
#include "app/live_field_sprites.hpp"
#include "app/view_commands.hpp"
#include "i18n/translation.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

constexpr ImU32 kRegionCurrent = IM_COL32(92, 222, 197, 185);
constexpr ImU32 kRegionStale = IM_COL32(255, 189, 99, 200);
constexpr ImU32 kEmitterMark = IM_COL32(246, 211, 126, 230);
constexpr float kMinRegionSpanM = 0.05f;
constexpr float kMaxRegionSpanM = 10.0f;
constexpr float kMinProportion = 0.0625f;

// A scene point (plan x, height, plan y) on the viewport; z is its depth, visible within 0..1.
glm::vec3 projectPoint(const std::array<float, 16>& m, glm::vec3 p, ImVec2 origin, ImVec2 size) {
  const float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
  const float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
  const float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
  const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
  if (w == 0.0f) return {0.0f, 0.0f, -1.0f};
  return {(x / w + 1.0f) * size.x * 0.5f + origin.x, (1.0f - y / w) * size.y * 0.5f + origin.y,
          z / w};
}

bool visible(glm::vec3 p) { return p.z >= 0.0f && p.z <= 1.0f; }

// Two columns unless they would be narrower than 11 font sizes each.
bool twoColumns() { return availableWidth() >= 22.0f * ImGui::GetFontSize(); }

}  // namespace

void App::renderLocalVolume() {
  LocalVolumeState& v = localVolume;
  if (!liveFieldDisplay.volumetric || !v.liveFieldActive || !v.liveStepper.configured()) return;
  // A running batch owns the field: the sprites coloured before it began are drawn.
  const bool fieldInUse =
      volumeStepperEngine(v.liveStepper) == ComputeEngine::cpu && v.liveBatch.runner.busy();
  try {
    VolumePlacement placement;
    placement.viewProjection = renderer.viewProjection;
    placement.origin = v.scene.origin;
    placement.target = &renderer.sceneTarget;
    placement.opacity = liveFieldDisplay.opacity;
    placement.spritesPerAxis = liveFieldSprites(liveFieldDisplay.quality);
    placement.fieldInUse = fieldInUse;
    v.liveStepper.render(renderer.sceneTargetWidth, renderer.sceneTargetHeight, renderer.camera.yaw,
                     renderer.camera.pitch, liveFieldDisplay.intensity, liveFieldDisplay.component,
                     VolumeFieldView::stored, &placement);
  } catch (const std::exception& failure) {
    v.ready = false;
    invalidateLiveField(reportError(failure.what(), std::source_location::current()));
  }
}

void App::localVolumeOverlay(ImDrawList* drawList, ImVec2 origin, ImVec2 size) {
  if (!liveFieldDisplay.volumetric) return;
  const LocalVolumeState& v = localVolume;
  glm::vec3 centre{0.0f};
  glm::vec3 extents{0.0f};
  try {
    centre = localVolumeCenter(document, volumeSettings);
    const VolumeGridPlan plan = planVolumeGrid(volumeSettings);
    extents = {plan.extents[0], plan.extents[1], plan.extents[2]};
  } catch (const std::exception&) {
    return;  // the settings' own message is in the window
  }
  const std::array<float, 16>& m = renderer.viewProjection;
  std::array<glm::vec3, 8> corners;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 sign{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
    const glm::vec3 plan = centre + sign * extents;
    corners[std::size_t(i)] = projectPoint(m, {plan.x, plan.z, plan.y}, origin, size);
  }
  drawList->PushClipRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), true);
  const ImU32 colour = v.liveFieldActive ? kRegionCurrent : kRegionStale;
  for (int a = 0; a < 8; ++a)
    for (int bit : {1, 2, 4}) {
      const int b = a | bit;
      if (b == a) continue;
      const glm::vec3 p = corners[std::size_t(a)], q = corners[std::size_t(b)];
      if (visible(p) && visible(q))
        drawList->AddLine(ImVec2(p.x, p.y), ImVec2(q.x, q.y), colour, 1.3f);
    }
  for (int32_t i = 0; i < document.project.emitterCount(); ++i) {
    const Source& emitter = document.project.emitter(i);
    if (!emitter.enabled) continue;
    const glm::vec3 p =
        projectPoint(m, {emitter.pos.x, emitter.height, emitter.pos.y}, origin, size);
    if (visible(p)) drawList->AddCircle(ImVec2(p.x, p.y), 3.0f, kEmitterMark, 12, 1.5f);
  }
  drawTranslatedText(drawList, ImVec2(origin.x + 12.0f, origin.y + 12.0f), colour,
                     v.liveFieldActive ? "LOCAL VOLUME" : "LOCAL VOLUME / REBUILD REQUIRED");
  drawList->PopClipRect();
}

void App::localVolumePlayback(bool embedded) {
  LocalVolumeState& v = localVolume;
  tickLocalVolume();
  ui::IdScope scope("local-volume-playback");
  {
    ui::Disabled inactive(!v.liveFieldActive);
    if (actionButton(v.playing ? "Pause" : "Play")) v.playing = !v.playing;
    ImGui::SameLine();
    if (actionButton("Restart")) {
      try {
        settleLiveField(localVolume);
        v.liveStepper.clear();
      } catch (const std::exception& failure) {
        v.ready = false;
        invalidateLiveField(reportError(failure.what(), std::source_location::current()));
      }
    }
  }
  ImGui::SameLine();
  if (v.constructing) {
    if (actionButton("Cancel construction")) v.constructionStop.request_stop();
  } else if (actionButton(v.liveFieldActive ? "Rebuild field" : "Build field")) {
    buildLiveField();
  }
  if (!embedded) {
    ImGui::SameLine();
    if (actionButton("Field controls")) volumetricOpen = true;
  }
  if (v.liveFieldActive) {
    ImGui::SameLine();
    if (availableWidth() > 110.0f) {
      ImGui::Text("%.3f ns", volumeTime(v.liveStepper.stepCount, v.liveStepper.grid.dt));
      ImGui::SameLine();
      ImGui::TextDisabled("%s", translate("Local electric field / V/m | cyan + / rose -"));
    } else {
      ImGui::NewLine();
    }
    if (liveFieldDisplay.status != "Live local field")
      wrappedText(translate(liveFieldDisplay.status.c_str()));
  } else {
    wrappedText(translate(v.constructing ? "Preparing the local field..."
                                         : liveFieldDisplay.status.c_str()));
  }
}

void App::localVolumeWindow() {
  if (!volumetricOpen) return;
  ImGui::SetNextWindowSize(ImVec2(480.0f, 760.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Volumetric field", &volumetricOpen);
  if (!window) return;
  if (!liveFieldDisplay.volumetric) {
    wrappedText(translate("Enable the corresponding field mode to use these controls."));
    return;
  }
  CompactStyleScope compact;
  bool edited = false;
  bool startEdit = false;
  const VolumeStudySettings before = volumeSettings;
  VolumeStudySettings& s = volumeSettings;
  {
    // The playback bar below may wrap its message: the area leaves room for what it took.
    const float room = heightAboveFooter("volumetric_footer", 130.0f);
    ui::Child area("Local field settings", ImVec2(0.0f, std::max(room, 120.0f)), false);
    ui::SeparatorText("Study region");
    ImGui::TextDisabled("%s", translate("Local region / metres"));
    const glm::vec3 centre = localVolumeCenter(document, volumeSettings);
    float xy[2] = {centre.x, centre.y};
    if (ui::InputFloat2("Centre / XY", xy, "%.3f")) {
      s.center = {xy[0], xy[1], centre.z};
      s.customCenter = true;
      edited = true;
    }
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
      s.customCenter = false;
      edited = true;
    }
    ImGui::SameLine();
    if (actionButton(localVolume.regionEditInPlan ? "Finish region edit" : "Edit in plan")) {
      localVolume.regionEditInPlan = !localVolume.regionEditInPlan;
      mainWindow.viewMode = 2;
      plan.tool = 0;
      startEdit = localVolume.regionEditInPlan;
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
        s = expandVolumeRegion(s, 1.25f);
        edited = true;
      } catch (const std::exception& failure) {
        liveFieldDisplay.status = reportError(failure.what(), std::source_location::current());
      }
    }
    try {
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
        planVolumeGrid(s);
        regionChanged();
      } catch (const std::exception& failure) {
        s = before;
        liveFieldDisplay.status = reportError(failure.what(), std::source_location::current());
      }
    }
    ui::SeparatorText("Appearance");
    if (columns) ImGui::Columns(2, "appearance_columns", false);
    ui::SliderFloat("Intensity", &liveFieldDisplay.intensity, 0.1f, 10000.0f, "%.1f",
                    ImGuiSliderFlags_Logarithmic);
    if (columns) ImGui::NextColumn();
    ui::SliderFloat("Opacity", &liveFieldDisplay.opacity, 0.0f, 1.0f, "%.2f");
    if (columns) ImGui::Columns(1);
    if (columns) ImGui::Columns(2, "detail_columns", false);
    static const char* const kDetail[] = {"Low", "Medium", "High"};
    ui::Combo("Visual detail", &liveFieldDisplay.quality, kDetail, 3);
    if (columns) ImGui::NextColumn();
    static const char* const kComponents[] = {"Ex", "Ey", "Ez", "Magnitude"};
    ui::Combo("Component", &liveFieldDisplay.component, kComponents, 4);
    if (columns) ImGui::Columns(1);
  }
  if (startEdit) {
    const glm::vec3 c = localVolumeCenter(document, volumeSettings);
    plan.planFitBox = {c.x - s.span, c.y - s.span, c.x + s.span, c.y + s.span};
    plan.planFitBoxPending = true;
    plan.fitPlanRequested = true;
    volumetricOpen = false;
  }
  const float footer = footerStart();
  ImGui::Separator();
  localVolumePlayback(true);
  if (actionButton("Focus region")) focusLocalVolume(*this);
  ImGui::SameLine();
  if (actionButton("Advanced study")) {
    liveFieldDisplay.volumetric = false;
    local3DOpen = true;
    volumetricOpen = false;
  }
  recordFooter("volumetric_footer", footer);
}

}  // namespace pelk
