// The inspection probe over the 3D view and its "Map point details" window.
#include <glm/geometric.hpp>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <exception>
#include <source_location>
#include <string>

#include "app/app_radio_probe.hpp"
#include "app/document_state.hpp"
#include "app/error_report.hpp"
#include "app/main_window_state.hpp"
#include "app/radio_map_view_state.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_commands.hpp"
#include "app/view_settings.hpp"
#include "i18n/element_name.hpp"
#include "i18n/translation.hpp"
#include "interface/input_frame.hpp"
#include "model/project.hpp"
#include "render/orbit_camera.hpp"
#include "render/renderer.hpp"
#include "ui/radio_map_ui.hpp"
#include "ui/scene_outlines.hpp"
#include "ui/view_panels.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// Handle length and grab radii are in screen pixels, so they stay the same at any zoom. The two
// radii add up to 24, less than the 32 between probe and handle, so the grab zones do not overlap.
constexpr float kHandleLengthPx = 32.0f;
constexpr float kHandleGrabPx = 11.0f;
constexpr float kProbeGrabPx = 13.0f;
// Shared by the table and the outlines, so both show the same leading entries of the results.
constexpr std::size_t kShownObstacles = 6;
// From this loss on, the table says that the path is blocked instead of giving a number.
constexpr float kBlockingLossDb = 200.0f;
constexpr float kObstacleBarHeightPx = 4.0f;
constexpr ImU32 kStudyBoxEdge = IM_COL32(91, 220, 213, 140);
constexpr ImU32 kStudyBoxPost = IM_COL32(91, 220, 213, 100);
constexpr ImU32 kObstacleOutline = IM_COL32(255, 145, 85, 255);
constexpr ImU32 kDiffractedPath = IM_COL32(195, 150, 255, 210);
constexpr ImU32 kDirectPath = IM_COL32(80, 225, 190, 210);
constexpr ImU32 kReflectedPath = IM_COL32(255, 185, 90, 210);

ImU32 probeColour(int alpha) { return IM_COL32(255, 215, 90, alpha); }
ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }
void dimText(const char* english) { ImGui::TextDisabled("%s", translate(english)); }

// Draws the focus area as a box: each of the four corners adds an edge to the next corner at both
// grid heights and one vertical post, twelve lines in all. The focus corners are plan x and y,
// while the projection takes x, height, plan y.
void studyBox(ImDrawList* drawList, const SceneImage& image, const RadioMapSettings& s,
              const RadioMapGrid& grid) {
  const std::array<glm::vec2, 4> corners{s.focusLow, glm::vec2(s.focusHigh.x, s.focusLow.y),
                                         s.focusHigh, glm::vec2(s.focusLow.x, s.focusHigh.y)};
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const glm::vec2 a = corners[i];
    // The remainder closes the loop by joining corner 3 to corner 0.
    const glm::vec2 b = corners[(i + 1) % corners.size()];
    for (float z : {grid.lowZ, grid.highZ})
      drawList->AddLine(im(image.screen(a.x, z, a.y)), im(image.screen(b.x, z, b.y)),
                        kStudyBoxEdge, 1.0f);
    drawList->AddLine(im(image.screen(a.x, grid.lowZ, a.y)), im(image.screen(a.x, grid.highZ, a.y)),
                      kStudyBoxPost, 1.0f);
  }
}

// Reads the two screen points that radioMapProbeOverlay stores, so it must be called after they
// are set for the frame. The thin line drops to height 0 and shows where over the plan the probe
// stands.
void probeMarker(ImDrawList* drawList, const SceneImage& image, const RadioProbeState& p) {
  const ImVec2 s = im(p.screenPoint);
  const ImVec2 t = im(p.handlePoint);
  drawList->AddLine(im(image.screen(p.x, 0.0f, p.y)), s, probeColour(160), 1.0f);
  drawList->AddCircleFilled(s, 4.0f, probeColour(255));
  drawList->AddCircle(s, 9.0f, probeColour(255), 24, 2.0f);
  drawList->AddLine(s, t, probeColour(240), 2.0f);
  // Screen y grows downwards, so the tip at -5 points up whatever the direction of the handle.
  drawList->AddTriangleFilled(ImVec2(t.x, t.y - 5.0f), ImVec2(t.x + 5.0f, t.y + 4.0f),
                              ImVec2(t.x - 5.0f, t.y + 4.0f), probeColour(255));
}

// The first obstacles of the search made for the probe as it stands, on the search's own copy
// of the project.
void obstacleOutlines(ImDrawList* drawList, const SceneImage& image,
                      const RadioMapPanelRecords& panel) {
  const std::size_t shown = std::min(panel.radioMap.obstacleResults.size(), kShownObstacles);
  for (std::size_t i = 0; i < shown; ++i) {
    const ProbeObstacle& o = panel.radioMap.obstacleResults[i];
    outlineSceneElement(drawList, image, panel.radioMap.obstacleProject, o.furniture, o.element,
                        kObstacleOutline, FLT_MAX);
  }
}

void explainedPaths(ImDrawList* drawList, const SceneImage& image,
                    const RadioMapPanelRecords& panel) {
  const RadioProbeState& p = panel.radioMap.radioProbe;
  for (const ProbePath& entry : p.paths) {
    // Paths of an emitter removed since the last refresh are not drawn.
    if (entry.emitter >= panel.document.project.emitterCount()) continue;
    const Source& emitter = panel.document.project.emitter(entry.emitter);
    const RadioPath& path = entry.path;
    // Diffraction is tested first: a negative index marks a direct path only if the path is not
    // diffracted. The paths table names its rows by the same order of tests.
    const ImU32 colour = path.diffracted ? kDiffractedPath
                         : path.index < 0 ? kDirectPath
                                          : kReflectedPath;
    const ImVec2 from = im(image.screen(emitter.pos.x, emitter.height, emitter.pos.y));
    // A direct path has no point in between, so it is one line from emitter to probe.
    if (path.index < 0 && !path.diffracted) {
      drawList->AddLine(from, im(p.screenPoint), colour, 2.0f);
      continue;
    }
    // The path's point keeps its height in z, hence the swap of y and z for the projection. The
    // line bends there on its way to the probe.
    const std::array<ImVec2, 3> line{
        from, im(image.screen(path.point.x, path.point.z, path.point.y)), im(p.screenPoint)};
    drawList->AddPolyline(line.data(), 3, colour, 0, 2.0f);
  }
}

bool modifierHeld() {
  const ImGuiIO& io = ImGui::GetIO();
  return io.KeyCtrl || io.KeyShift || io.KeyAlt;
}

// Where the mouse ray meets the plane that clicks place the probe on: the cutaway section's
// plane, or the horizontal plane at the probe's height when there is no section. Nothing when it
// misses the map's box.
std::optional<glm::vec3> placementHit(const SceneImage& image, glm::vec2 mouse,
                                      const RadioProbeState& p, const RenderingSettings& r,
                                      const RadioMapGrid& g) {
  // Depth 0 and depth 1 under the mouse give the two ends of the ray.
  const glm::vec3 nearPoint = image.unproject(mouse, 0.0f);
  const glm::vec3 farPoint = image.unproject(mouse, 1.0f);
  // The section position is a fraction of the map's extent: between 2 and 10, a position of 0.25
  // lies at 4.
  const auto lerp = [&](float a, float b) { return a + (b - a) * r.sectionPosition; };
  int axis = 1;  // scene axes: x, height, plan y
  float value = p.height;
  if (r.section == SceneSection::horizontal) {
    value = lerp(g.lowZ, g.highZ);
  } else if (r.section == SceneSection::verticalX) {
    axis = 0;
    value = lerp(g.lowX, g.highX);
  } else if (r.section == SceneSection::verticalY) {
    axis = 2;
    value = lerp(g.lowY, g.highY);
  }
  const float extent = farPoint[axis] - nearPoint[axis];
  // A ray parallel to the plane never meets it, and dividing by its extent would blow up. Written
  // as a negation, the test also turns away NaN.
  if (!(std::fabs(extent) > 1e-8f)) return std::nullopt;
  // The fraction of the way from near to far. With the near end at height 10, the far end at -10
  // and the plane at 1.2, t is -8.8 / -20 = 0.44. Outside 0 to 1 the plane is not within the
  // visible depth.
  const float t = (value - nearPoint[axis]) / extent;
  if (!(t >= 0.0f && t <= 1.0f)) return std::nullopt;
  glm::vec3 hit = nearPoint + t * (farPoint - nearPoint);
  // Puts the hit exactly on the plane, so rounding in the interpolation cannot shift it or fail
  // the bounds test below.
  hit[axis] = value;
  // In the hit, y is the height and z the plan's y. The lower limit for the height is the probe's
  // floor, not the grid's lowest level.
  const bool inside = hit.x >= g.lowX && hit.x <= g.highX && hit.z >= g.lowY && hit.z <= g.highY &&
                      hit.y >= kProbeFloorM && hit.y <= g.highZ;
  if (!inside) return std::nullopt;
  return hit;
}

void pathsTable(const RadioMapPanelRecords& panel) {
  const RadioProbeState& p = panel.radioMap.radioProbe;
  // EndTable may only be called when BeginTable returned true, hence the early return.
  if (!ImGui::BeginTable("##radio-probe-paths", 3,
                         ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH))
    return;
  ImGui::TableSetupColumn(translate("Source"), ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn(translate("Path"), ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn(translate("Signal / dBm"), ImGuiTableColumnFlags_WidthStretch);
  ui::TableHeadersRow();
  for (const ProbePath& entry : p.paths) {
    // The paths date from the last refresh, so an emitter index may be past the end of the present
    // project; such rows are left out, as in explainedPaths.
    if (entry.emitter >= panel.document.project.emitterCount()) continue;
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    const Source& emitter = panel.document.project.emitter(entry.emitter);
    ImGui::TextUnformatted(shownElementName(emitter.name).c_str());
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(translate(entry.path.diffracted ? "Diffracted"
                                     : entry.path.index < 0 ? "Direct"
                                                            : "Reflected"));
    ImGui::TableNextColumn();
    ImGui::Text("%.1f", double(entry.path.power));
  }
  ImGui::EndTable();
}

void obstaclesTable(const RadioMapPanelRecords& panel) {
  // The results' emitter and element indices belong to the project copy the search ran on. Looking
  // them up in the live document could name the wrong element after an edit.
  const Project& project = panel.radioMap.obstacleProject;
  if (!ImGui::BeginTable("##radio-probe-obstacles", 3, ImGuiTableFlags_RowBg)) return;
  ImGui::TableSetupColumn(translate("Source"), ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn(translate("Obstacle"), ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn(translate("Loss / dB"), ImGuiTableColumnFlags_WidthStretch);
  ui::TableHeadersRow();
  const std::size_t shown = std::min(panel.radioMap.obstacleResults.size(), kShownObstacles);
  for (std::size_t i = 0; i < shown; ++i) {
    const ProbeObstacle& o = panel.radioMap.obstacleResults[i];
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(shownElementName(project.emitter(o.emitter).name).c_str());
    ImGui::TableNextColumn();
    if (o.furniture) {
      ImGui::TextUnformatted(project.furniture[std::size_t(o.element)].name.c_str());
    } else {
      // Walls are numbered from 1 for the reader, so element 0 is shown as wall 1.
      ImGui::Text("%s%d", translate("Wall "), o.element + 1);
    }
    ImGui::TableNextColumn();
    if (o.lossDb >= kBlockingLossDb) {
      ImGui::TextUnformatted(translate("Blocks the direct path"));
    } else {
      ImGui::Text("%.1f", double(o.lossDb));
    }
  }
  ImGui::EndTable();
}

void obstaclesSection(const RadioMapPanelRecords& panel) {
  RadioProbeState& p = panel.radioMap.radioProbe;
  // Kept in the probe's state because the overlay reads it to decide whether to outline the
  // obstacles.
  p.obstaclesOpen = ui::CollapsingHeader("Direct-path obstacles");
  if (!p.obstaclesOpen) return;
  // Moves the search on from here only while the section is open, and comes before the progress
  // below is worked out.
  tickProbeObstacles(panel.radioMap, panel.document.project);
  // One step for each pair of object and emitter: 10 walls and 5 pieces of furniture with 2
  // emitters make 30.
  const std::size_t total = (panel.radioMap.obstacleProject.walls.size() +
                             panel.radioMap.obstacleProject.furniture.size()) *
                            panel.radioMap.obstacleEmitters.size();
  // With nothing to search the total is 0 and this is true at once, which also keeps the progress
  // bar from dividing by zero.
  const bool finished = panel.radioMap.obstacleNext >= total;
  if (!finished)
    ImGui::ProgressBar(float(panel.radioMap.obstacleNext) / float(total),
                       ImVec2(-FLT_MIN, kObstacleBarHeightPx), "");
  // That nothing was found is said only at the end of the search; until then an empty list shows
  // the bar alone.
  if (panel.radioMap.obstacleResults.empty()) {
    if (finished) wrappedText(translate("No significant direct-path obstruction."));
    return;
  }
  obstaclesTable(panel);
  dimText("One object at a time; losses are not additive.");
}

// The caller passes its own location, so that the report names the place that caught the failure
// and not this helper.
void reportFailure(const RadioMapPanelRecords& panel, const std::exception& failure,
                   const std::source_location& where) {
  panel.mainWindow.status = reportError(failure.what(), where);
}

}  // namespace

void inspectionProbeSwitch(RadioMapViewState& radioMap) {
  RadioProbeState& p = radioMap.radioProbe;
  bool on = p.enabled;
  // Goes on only in the frame the switch is flipped. Turning the probe on starts placement right
  // away; its stored position is left as it was.
  if (!toggleSwitch("Inspection probe", &on)) return;
  p.enabled = on;
  if (on) p.placing = true;
}

// Only sets the flag; radioMapPointDetails draws the window, and the overlay draws the explained
// paths while it is set.
void explainPointButton(RadioMapViewState& radioMap) {
  if (smallButton("Explain point")) radioMap.radioPointOpen = true;
}

void probeMapValue(const RadioProbeState& p) {
  char text[160];
  std::snprintf(text, sizeof text,
                translate(p.mapIsPreview ? "Preview estimate: %.1f dBm" : "Interpolated map: %.1f dBm"),
                double(p.mapDbm));
  wrappedText(text);
}

void radioMapPointDetails(const RadioMapPanelRecords& panel) {
  // Hiding the map or the probe hides the window without clearing its open flag, so it comes back
  // along with them.
  if (!panel.radioMap.radioPointOpen || !panel.viewSettings.radioMap ||
      !panel.radioMap.radioProbe.enabled)
    return;
  try {
    // After a failed refresh the window is still drawn, from whatever the probe's state holds.
    refreshRadioProbe(panel.radioMap, panel.mainWindow, panel.renderer, panel.document,
                      panel.viewSettings, false);
  } catch (const std::exception& failure) {
    reportFailure(panel, failure, std::source_location::current());
  }
  const RadioProbeState& p = panel.radioMap.radioProbe;
  const float displayHeight = ImGui::GetIO().DisplaySize.y;
  // Used only when ImGui has no remembered size for the window: a display 600 pixels high gives
  // 480, one 1080 high gives the full 560.
  ImGui::SetNextWindowSize(ImVec2(540.0f, std::min(displayHeight - 120.0f, 560.0f)),
                           ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSizeConstraints(ImVec2(400.0f, 240.0f), ImVec2(900.0f, 900.0f));
  ui::Window window("Map point details", &panel.radioMap.radioPointOpen);
  if (!window) return;
  CompactStyleScope compact;
  const bool imperial = panel.document.project.imperial;
  const float scale = imperial ? kFeetPerMetre : 1.0f;
  textTranslated("Position: %.2f / %.2f / %.2f %s", double(p.x * scale), double(p.y * scale),
                 double(p.height * scale), translate(imperial ? "ft" : "m"));
  if (!p.pointValid) {
    wrappedText(translate("Place the probe in free space with an enabled emitter."));
    return;
  }
  textTranslated("Point calculation: %.1f dBm", double(p.pointDbm));
  if (p.mapValid) probeMapValue(p);
  dimText("Current receiver antenna / selected source mode");
  pathsTable(panel);
  dimText("Up to three strongest paths per source");
  obstaclesSection(panel);
}

// Draws the study box, the probe and its explanation, then handles the mouse. The result is true
// in each frame that handles a probe drag, including the one that releases or cancels it, and
// false otherwise.
bool radioMapProbeOverlay(const RadioMapPanelRecords& panel, glm::vec2 min, glm::vec2 size,
                          bool mayClick) {
  RadioProbeState& p = panel.radioMap.radioProbe;
  if (!panel.viewSettings.radioMap || panel.video.exportRunning) {
    // A drag must not survive a hidden map or a running export, or it would resume later without a
    // new press.
    p.drag = ProbeDrag::none;
    return false;
  }
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->PushClipRect(im(min), im(min + size), true);
  // Pops the clip rectangle on each of the returns below and when an exception leaves the block;
  // ImGui needs pushes and pops to balance.
  struct PopClip {
    ImDrawList* list;
    ~PopClip() { list->PopClipRect(); }
  } popClip{drawList};
  const SceneImage image{panel.renderer.viewProjection, min, size};
  const RadioMapSettings& settings = panel.viewSettings.radioMapSettings;
  try {
    // Comes before the test for the probe, so the study area is visible with the probe switched
    // off.
    if (settings.adaptive && settings.focusRegion)
      studyBox(drawList, image, settings, radioProbeGrid(panel.document.project, settings));
    if (!p.enabled) {
      p.drag = ProbeDrag::none;
      return false;
    }
    const glm::vec2 s = image.screen(p.x, p.height, p.y);
    // The point one metre higher gives the screen direction of up, and the distance between the
    // two is the number of pixels per metre there.
    const glm::vec2 s1 = image.screen(p.x, p.height + 1.0f, p.y);
    glm::vec2 d = s1 - s;
    float length = glm::length(d);
    // Seen from straight above, both points coincide and there is no direction; the handle then
    // points up the screen. The negated test also catches NaN.
    if (!(length >= 0.00001f)) {
      d = glm::vec2(0.0f, -1.0f);
      length = 1.0f;
    }
    p.screenPoint = s;
    p.handlePoint = s + kHandleLengthPx * d / length;
    if (p.placed) {
      probeMarker(drawList, image, p);
      if (panel.radioMap.radioPointOpen) {
        // The outlines are drawn only if the search was made for the probe's present key; results
        // for an earlier state would mislead.
        if (p.obstaclesOpen && panel.radioMap.obstacleKey == p.key)
          obstacleOutlines(drawList, image, panel);
        explainedPaths(drawList, image, panel);
      }
    }

    const ImGuiIO& io = ImGui::GetIO();
    const glm::vec2 mouse(io.MousePos.x, io.MousePos.y);
    // Read before the click is handled, so that the frame that starts a drag can be told from
    // those that continue it.
    const bool wasDragging = p.drag != ProbeDrag::none;
    if (mayClick && !modifierHeld() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
      // The handle is tried first, so a press on it changes the height even while placement is
      // armed. Otherwise armed placement takes a click anywhere, and an unarmed one must land
      // close to the probe.
      if (p.placed && glm::distance(mouse, p.handlePoint) <= kHandleGrabPx) {
        p.drag = ProbeDrag::height;
      } else if (p.placing || (p.placed && glm::distance(mouse, p.screenPoint) <= kProbeGrabPx)) {
        p.drag = ProbeDrag::move;
      }
    }
    // mayClick and the modifier keys matter only for the press; a drag once begun goes on without
    // them.
    if (p.drag == ProbeDrag::none) return false;
    // The state at the start is what Escape restores and what the release is compared with.
    if (!wasDragging) {
      p.dragFromX = p.x;
      p.dragFromY = p.y;
      p.dragFromHeight = p.height;
      p.dragFromPlaced = p.placed;
    }
    // Cancelling also disarms placement and refreshes the probe, so its values belong to the
    // restored position again.
    if (ImGui::IsKeyPressed(kScancodeEscape, true)) {
      p.drag = ProbeDrag::none;
      p.placing = false;
      p.x = p.dragFromX;
      p.y = p.dragFromY;
      p.height = p.dragFromHeight;
      p.placed = p.dragFromPlaced;
      refreshRadioProbe(panel.radioMap, panel.mainWindow, panel.renderer, panel.document,
                        panel.viewSettings, true);
      return true;
    }
    const RadioMapGrid grid = radioProbeGrid(panel.document.project, settings);
    if (p.drag == ProbeDrag::height) {
      const glm::vec2 m(io.MouseDelta.x, io.MouseDelta.y);
      const glm::vec2 up = s1 - s;
      // Projects the mouse movement onto the screen's up direction and converts pixels to metres.
      // If one metre is (0, -50) and the mouse moves by (0, -10), the height grows by 500 / 2500 =
      // 0.2 m. The lower limit of 1 for the divisor prevents huge jumps when up has almost no
      // length on screen.
      p.height += glm::dot(m, up) / std::max(glm::dot(up, up), 1.0f);
      // std::clamp requires its upper limit not to be below the lower one, which the inner max
      // ensures.
      p.height = std::clamp(p.height, kProbeFloorM, std::max(grid.highZ, kProbeFloorM));
    } else if (const auto hit = placementHit(image, mouse, p, panel.viewSettings.rendering, grid)) {
      // Back from scene axes to plan axes. When the mouse misses the map, none of this runs and
      // the probe keeps its last position.
      p.x = hit->x;
      p.y = hit->z;
      p.height = hit->y;
      p.placed = true;
    }
    // Passed on to the refresh, so the last frame of a drag is handled differently from those
    // during it.
    const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    refreshRadioProbe(panel.radioMap, panel.mainWindow, panel.renderer, panel.document,
                      panel.viewSettings, released);
    if (released) {
      // A placing click that missed the map leaves placing on.
      const bool moved = p.x != p.dragFromX || p.y != p.dragFromY ||
                         p.height != p.dragFromHeight || p.placed != p.dragFromPlaced;
      p.drag = ProbeDrag::none;
      // A first placement that hits the map switches placing off. If the probe was already placed
      // and the click changed nothing, an armed placement stays armed; a plain drag leaves it off.
      p.placing = !p.placed || (p.placing && !moved);
    }
    return true;
  } catch (const std::exception& failure) {
    // Ending the drag keeps the same failure from coming back through it in every following frame.
    p.drag = ProbeDrag::none;
    reportFailure(panel, failure, std::source_location::current());
    return false;
  }
}

}  // namespace pelk
