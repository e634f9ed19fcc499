// The frames of a combined-field export: the slice on the plan, the 3D scene with the field, or
// both side by side; the video animates the harmonic phase, not travel time.
#include <fmt/printf.h>

#include <cfloat>
#include <string>

#include "app/scene_view.hpp"
#include "i18n/count_forms.hpp"
#include "i18n/translation.hpp"
#include "platform/utf8.hpp"
#include "render/imgui_renderer.hpp"
#include "ui/combined_field_scene.hpp"
#include "ui/export_frame.hpp"
#include "ui/export_frame_parts.hpp"

namespace pelk {
namespace {

constexpr float kBackground[4] = {0.075f, 0.09f, 0.12f, 1.0f};
constexpr float kTopBandPx = 57.0f;
constexpr float kBottomBandPx = 72.0f;
// Must equal the sum of the two bands above, 57 + 72 = 129. The scene is rendered at the frame
// height less this and drawn between the bands at the same size, so a 1080 px frame takes a 951 px
// scene; a different sum would stretch it.
constexpr int32_t kCaptionBandsPx = 129;  // the 3D image's height is the frame's less both bands
constexpr std::size_t kCaptionBytes = 319;
constexpr ImU32 kBand = IM_COL32(12, 17, 23, 255);
constexpr ImU32 kMark = IM_COL32(103, 238, 191, 255);
constexpr ImU32 kTitle = IM_COL32(224, 233, 241, 255);
constexpr ImU32 kTime = IM_COL32(252, 213, 140, 255);
constexpr ImU32 kSampling = IM_COL32(230, 192, 130, 255);
constexpr ImU32 kSeparator = IM_COL32(90, 125, 135, 255);

// The values are already in the line when it comes in, so the choice in "[[layer|layers]]" can
// follow the real number. The finished line then goes through translate as a whole, and the cut to
// kCaptionBytes comes last because translation can change the length.
std::string translatedLine(const std::string& formatted) {
  const std::string counted = withCountForms(formatted, interfaceLanguage);
  return cutUtf8(translate(counted.c_str()), kCaptionBytes);
}

void renderSliceScene(Renderer& renderer, const VideoExportJob& job,
                      const ExchangeSliceSettings& view, int32_t width, int32_t height,
                      double videoSeconds) {
  // Must stand before the assignment below: it copies the live camera when constructed and puts it
  // back on return or throw.
  CameraScope keep{renderer};
  renderer.camera = {job.cameraYaw, job.cameraPitch, job.cameraDistance, job.cameraTarget};
  // in.slice points into this local, so it has to live until renderScene returns.
  SceneSliceFrame slice;
  fillSceneSlice(*job.slice, view, slice);
  SceneRenderInputs in;
  in.width = width;
  in.height = height;
  in.showCoverage = false;
  in.showFurniture = job.furniture;
  in.showWalls = job.structure;
  in.waveVisualsAllowed = false;
  in.pulseTimeNs = 0.0f;
  in.animateAllPaths = false;
  in.view = sceneRenderView(job.view);
  in.slice = &slice.slice;
  in.timelineTime = videoSeconds;
  renderer.renderScene(job.project, job.plan, in);
}

void captions(ImDrawList& list, const VideoExportJob& job, const ExchangeSliceSettings& view,
              float w, float h, double videoSeconds) {
  const ExchangeSlice& slice = *job.slice;
  ImFont* font = ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  auto text = [&](float x, float y, ImU32 colour, const std::string& t) {
    list.AddText(font, size, ImVec2(x, y), colour, t.c_str());
  };
  list.AddRectFilled(ImVec2(0.0f, 0.0f), ImVec2(w, kTopBandPx), kBand);
  text(24.0f, 18.0f, kMark, "P E L K");
  text(140.0f, 18.0f, kTitle,
       translate(job.split    ? "Combined field | 2D + 3D"
                 : job.threeD ? "Combined field | 3D"
                              : "Combined field | 2D slice"));
  const std::string time =
      translatedLine(fmt::sprintf(translate("Video %.2f s | Harmonic phase, not travel time"),
                                  videoSeconds));
  // Measured first so the text ends 24 px from the right edge: 400 px of text on a 1280 px frame
  // starts at x = 856.
  const float timeWidth = font->CalcTextSizeA(size, FLT_MAX, 0.0f, time.c_str()).x;
  text(w - timeWidth - 24.0f, 18.0f, kTime, time);
  list.AddRectFilled(ImVec2(0.0f, h - kBottomBandPx), ImVec2(w, h), kBand);

  // An oscillation needs resolved phase. Without it both flags stay false, the caption falls to
  // signal strength and `fallback` below adds the note on coarse sampling.
  const bool wave = view.mode == SliceMode::waveOscillation && slice.phaseResolved();
  const bool flow = view.mode == SliceMode::energyFlow;
  const char* mode = wave   ? "Wave oscillation: blue (-), amber (+)"
                     : flow ? "Electric magnitude + average energy direction"
                            : "Signal strength: low to high";
  const char* components[] = {"Ex", "Ey", "Ez"};
  const char* component = wave ? components[std::clamp(int32_t(view.component), 0, 2)] : "";
  // A slice of one layer counts as horizontal whatever its plane says; drawExportPlanLayer uses
  // the same test.
  const bool vertical =
      slice.layers != 1 && (slice.plane == SlicePlane::xz || slice.plane == SlicePlane::yz);
  const char* plane = !vertical                       ? "XY / height"
                      : slice.plane == SlicePlane::xz ? "XZ / Y"
                                                      : "YZ / X";
  // The arguments fill the translated format by position. Outside the wave mode separator and
  // component are empty strings, so the three leading %s still have their three values.
  text(24.0f, h - 54.0f, kTitle,
       translatedLine(fmt::sprintf(
           translate("%s%s%s | Peak %.4g V/m | %s %.3f m | %d [[layer|layers]]"), translate(mode),
           wave ? " / " : "", component, slice.peak,
           translate(plane), slice.sectionPosition(), slice.layers)));
  const auto total = unsigned(slice.valid.size());
  const bool fallback = view.mode == SliceMode::waveOscillation && !slice.phaseResolved();
  text(24.0f, h - 30.0f, kSampling,
       translatedLine(fmt::sprintf(
           translate("Amber masks: unavailable | %u / %u samples | Saved regions; vacuum exterior%s"),
           unsigned(slice.resolved), total,
           fallback ? translate(" | Coarse sampling: magnitude fallback") : "")));
}

}  // namespace

std::vector<std::uint8_t> renderCombinedFieldFrame(Renderer& renderer, const VideoExportJob& job,
                                                   const VideoExportSettings& settings,
                                                   int32_t frameIndex) {
  const int32_t width = settings.width;
  const int32_t height = settings.height;
  const float w = float(width);
  const float h = float(height);
  const double videoSeconds = double(frameIndex) / double(settings.framesPerSecond);
  SliceDisplay display = job.sliceDisplay;
  // Worked out from the frame index and not added up over calls, so a frame drawn twice gets the
  // same phase. At 30 fps frame 45 is 1.5 s into the video, and a phaseRate of 2 adds 3 to the
  // job's starting phase. `display` is a copy; the job stays as it was.
  display.phase += double(frameIndex) * job.phaseRate / double(settings.framesPerSecond);
  const ExchangeSliceSettings view = sliceView(display);

  const bool scene = job.threeD || job.split;
  // The scene goes into renderer.sceneTexture first and is pasted into the frame below. In a split
  // frame it takes the right half, so it is rendered at half the width.
  if (scene)
    renderSliceScene(renderer, job, view, job.split ? width / 2 : width, height - kCaptionBandsPx,
                     videoSeconds);

  renderer.ensureExportTarget(width, height);
  bindGlFramebuffer(renderer.exportTarget);
  clearGlColour(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
  ImDrawList list(ImGui::GetDrawListSharedData());
  beginExportDrawList(list, w, h);
  const float half = float(width / 2);
  // The plan is drawn when threeD is off, so a split job must leave threeD off to get its left
  // half. Passing half the width also clips and centres the plan there.
  if (!job.threeD)
    drawExportPlanLayer(&list, job, nullptr, job.split ? w / 2.0f : w, h, 0.0f, job.planMin,
                        job.planMax, display);
  if (scene) {
    // The scene texture's first row is its top row.
    list.AddImage(imguiTextureId(renderer.sceneTexture), ImVec2(job.split ? half : 0.0f, kTopBandPx),
                  ImVec2(w, h - kBottomBandPx), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f));
  }
  if (job.split)
    list.AddLine(ImVec2(half, kTopBandPx), ImVec2(half, h - kBottomBandPx), kSeparator, 2.0f);
  captions(list, job, view, w, h, videoSeconds);
  return finishExportFrame(renderer, list, w, h, renderer.exportTarget, renderer.exportTexture);
}

}  // namespace pelk
