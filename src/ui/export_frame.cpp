/*
 * Draws one frame of an export off screen and hands back its pixels. The frame index becomes a
 * simulated time, the 2D wave field is stepped up to it or the pulse time is taken from it, then
 * the 3D scene or the plan is drawn, with captions and legends over it. Jobs with a combined-field
 * slice branch off to renderCombinedFieldFrame. The interface language and the camera are borrowed
 * through scopes, while renderer.field keeps its progress from call to call, so frames are to be
 * asked for in rising order and an empty result means the same index again.
 */
#include "ui/export_frame.hpp"

#include <algorithm>
#include <cfloat>
#include <string>

#include "app/export_captions.hpp"
#include "app/scene_view.hpp"
#include "export/export_timeline.hpp"
#include "field2d/pulse_time.hpp"
#include "i18n/translation.hpp"
#include "render/imgui_renderer.hpp"
#include "ui/export_frame_parts.hpp"
#include "ui/plan_layers.hpp"
#include "ui/widgets/controls.hpp"

namespace pelk {
namespace {

// Bounds the work of one call so the interface gets its turn in between: a field 1000 steps behind
// the frame needs four calls, the first three returning no pixels.
constexpr int32_t kMaxFieldStepsPerFrame = 256;
constexpr float kTopBandPx = 57.0f;
constexpr float kBottomBandPx = 72.0f;
constexpr float kBackground[4] = {0.075f, 0.09f, 0.12f, 1.0f};
// Not quite opaque: here the 3D scene fills the whole frame height and the bands lie over it,
// unlike in a combined-field frame.
constexpr ImU32 kTopBand = IM_COL32(12, 17, 23, 235);
constexpr ImU32 kBottomBand = IM_COL32(12, 17, 23, 240);
constexpr ImU32 kMark = IM_COL32(103, 238, 191, 255);
constexpr ImU32 kTitle = IM_COL32(224, 233, 241, 255);
constexpr ImU32 kTime = IM_COL32(252, 213, 140, 255);
constexpr ImU32 kArchitecturalUpper = IM_COL32(130, 217, 224, 255);
constexpr ImU32 kFieldUpper = IM_COL32(90, 240, 210, 255);
constexpr ImU32 kLegendLower = IM_COL32(190, 210, 225, 255);
constexpr ImU32 kBarNumbers = IM_COL32(192, 210, 218, 255);
constexpr ImU32 kMiddleUpper = IM_COL32(220, 231, 236, 255);
constexpr ImU32 kMiddleLower = IM_COL32(168, 189, 199, 255);
constexpr ImU32 kGold = IM_COL32(255, 205, 111, 255);
constexpr ImU32 kCyan = IM_COL32(100, 220, 255, 255);
constexpr int kBarColumns = 240;
constexpr float kMiddleColumnX = 295.0f;

// The interface language and the 3D camera are the process's; a frame borrows them.
struct LanguageScope {
  int32_t saved = interfaceLanguage;
  explicit LanguageScope(int32_t language) { interfaceLanguage = language == 1 ? 1 : 0; }
  ~LanguageScope() { interfaceLanguage = saved; }
};

// The coverage ramp of the bar: deep blue, teal, then amber.
ImU32 rampColour(float s) {
  const float stops[3][3] = {{0.13f, 0.18f, 0.40f}, {0.13f, 0.65f, 0.72f}, {0.94f, 0.77f, 0.35f}};
  // s runs from 0 to 1. Each half is stretched to f = 0..1 between two neighbouring stops: s =
  // 0.75 gives k = 1 and f = 0.5, midway from teal to amber. At s = 1 k stays 1, so stops[k + 1]
  // ends at the last row.
  const int k = s < 0.5f ? 0 : 1;
  const float f = (s - 0.5f * float(k)) * 2.0f;
  int c[3];
  for (int i = 0; i < 3; ++i)
    c[i] = int((stops[k][i] + (stops[k + 1][i] - stops[k][i]) * f) * 255.0f);
  return IM_COL32(c[0], c[1], c[2], 255);
}

void renderScene3d(Renderer& renderer, const VideoExportJob& job, const VideoExportSettings& s,
                   int32_t frameIndex, float displayedNs) {
  CameraScope keep{renderer};
  renderer.camera = {job.cameraYaw, job.cameraPitch, job.cameraDistance, job.cameraTarget};
  if (job.tour.size() > 1) {
    // Runs from 0 on the first frame to 1 on the last: frame 150 of 301 gives 0.5. The max keeps a
    // one-frame video from dividing by zero.
    const float along = float(frameIndex) / float(std::max(s.frameCount - 1, 1));
    const Viewpoint pose = evaluateCameraTour(job.tour, along);
    renderer.camera = {pose.yaw, pose.pitch, pose.zoom, pose.pan};
  }
  SceneRenderInputs in;
  in.width = s.width;
  in.height = s.height;
  in.showCoverage = job.coverage;
  in.showFurniture = job.furniture;
  in.showWalls = job.structure;
  in.waveVisualsAllowed = true;
  in.pulseTimeNs = displayedNs;
  if (job.selectedPath >= 0 && std::size_t(job.selectedPath) < job.paths.size())
    in.selectedPath = job.paths[std::size_t(job.selectedPath)];
  in.animateAllPaths = job.allPathTrails;
  in.view = sceneRenderView(job.view);
  if (job.view.field) in.field = fieldSurfaceOf(renderer, job.view.fieldSettings);
  in.timelineTime = double(frameIndex) / double(s.framesPerSecond);
  renderer.renderScene(job.project, job.plan, in);
}

void captions(ImDrawList& list, const VideoExportJob& job, float w, float h, float displayedNs,
              float fieldWavelength) {
  ImFont* font = ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  auto text = [&](float x, float y, ImU32 colour, const std::string& t) {
    list.AddText(font, size, ImVec2(x, y), colour, t.c_str());
  };
  const ExportCaptions c = exportCaptions(job, displayedNs, fieldWavelength);
  list.AddRectFilled(ImVec2(0.0f, 0.0f), ImVec2(w, kTopBandPx), kTopBand);
  text(24.0f, 18.0f, kMark, "P E L K");
  text(140.0f, 18.0f, kTitle, c.title);
  const float timeWidth = font->CalcTextSizeA(size, FLT_MAX, 0.0f, c.time.c_str()).x;
  text(w - timeWidth - 24.0f, 18.0f, kTime, c.time);
  list.AddRectFilled(ImVec2(0.0f, h - kBottomBandPx), ImVec2(w, h), kBottomBand);
  // The two field legends return because the coverage and wave lines at the end do not belong to
  // them; the other three break out and share those lines.
  switch (c.legend) {
    case ExportLegend::architecturalField:
      text(24.0f, h - 54.0f, kArchitecturalUpper, c.upper);
      text(24.0f, h - 30.0f, kLegendLower, c.lower);
      return;
    case ExportLegend::waveField:
      text(24.0f, h - 54.0f, kFieldUpper, c.upper);
      text(24.0f, h - 30.0f, kLegendLower, c.lower);
      return;
    case ExportLegend::coverageBar:
      // The columns are 1 px wide and run from x = 24 to 264, clear of the text at 295; dividing
      // by 239 gives the last one the ramp's end colour.
      for (int i = 0; i < kBarColumns; ++i) {
        list.AddRectFilled(ImVec2(24.0f + float(i), h - 51.0f), ImVec2(25.0f + float(i), h - 41.0f),
                           rampColour(float(i) / float(kBarColumns - 1)));
      }
      text(24.0f, h - 31.0f, kBarNumbers, c.lower);
      break;
    case ExportLegend::emitterColours:
      text(24.0f, h - 54.0f, kMiddleUpper, c.upper);
      text(24.0f, h - 30.0f, kMiddleLower, c.lower);
      break;
    case ExportLegend::waveColours:
      text(24.0f, h - 54.0f, kGold, c.upper);
      text(24.0f, h - 30.0f, kCyan, c.lower);
      break;
  }
  text(kMiddleColumnX, h - 54.0f, kMiddleUpper, c.coverageLine);
  text(kMiddleColumnX, h - 30.0f, kMiddleLower, c.waveLine);
}

}  // namespace

std::vector<std::uint8_t> renderExportFrame(Renderer& renderer, const VideoExportJob& job,
                                            const GlTexture* coveragePreview,
                                            const VideoExportSettings& settings,
                                            int32_t frameIndex) {
  LanguageScope language(job.language);
  if (job.slice) return renderCombinedFieldFrame(renderer, job, settings, frameIndex);
  const float w = float(settings.width);
  const float h = float(settings.height);
  const float t = exportFrameTime(frameIndex, settings.frameCount, job.startNs, job.endNs);

  const GlTexture* picture = coveragePreview;
  glm::vec2 pictureMin = job.planMin;
  glm::vec2 pictureMax = job.planMax;
  float displayed = t;
  FieldStepper& field = renderer.field;
  if (job.view.field) {
    // The field goes on from where the last frame left it; a long way there takes several calls.
    field.configure(job.project, job.planMin, job.planMax, job.view.fieldSettings);
    // Comes after configure, which is given the job's settings, and before any stepping, so a
    // refused field costs no work.
    field.study.requireResolved();
    if (!field.advance(t, job.view.fieldSettings, kMaxFieldStepsPerFrame)) return {};
    // The field moves in whole steps, so caption and scene show the time it really stands at, not
    // t: 150 steps of 0.02 ns are 3 ns.
    displayed = float(double(field.stepCount) * double(field.study.dt));
    picture = &field.colour;
    pictureMin = field.study.regionMin;
    pictureMax = field.study.regionMax;
  } else if (!job.view.architecturalVolume) {
    displayed = pulseTime(t, job.view.periodNs, job.view.repeat);
  }

  // Overlay and read-back have to name the same image. For a 3D frame that is the scene's own, so
  // the captions are drawn straight onto it and no copy is made.
  const GlFramebuffer* target = &renderer.exportTarget;
  const GlTexture* texture = &renderer.exportTexture;
  if (job.threeD) {
    renderScene3d(renderer, job, settings, frameIndex, displayed);
    target = &renderer.sceneColourTarget;
    texture = &renderer.sceneTexture;
  } else {
    renderer.ensureExportTarget(settings.width, settings.height);
    bindGlFramebuffer(renderer.exportTarget);
    clearGlColour(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
  }

  ImDrawList list(ImGui::GetDrawListSharedData());
  beginExportDrawList(list, w, h);
  if (!job.threeD) {
    // The pictures are far smaller than the plan on a video frame: filtered and clamped.
    list.AddCallback(bindImguiSampler, &renderer.linearSampler);
    drawExportPlanLayer(&list, job, picture, w, h, displayed, pictureMin, pictureMax,
                        job.sliceDisplay);
    // Callbacks run when the list is rendered, in list order, so this ends the linear sampler's
    // reach before the legend and captions.
    list.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
  }
  if (job.view.legend && !job.view.field && !job.view.architecturalVolume)
    drawWaveLegend(&list, ImVec2(24.0f, 72.0f), w - 48.0f, &job.project);
  captions(list, job, w, h, displayed, field.study.wavelength);
  return finishExportFrame(renderer, list, w, h, *target, *texture);
}

}  // namespace pelk
