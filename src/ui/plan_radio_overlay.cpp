/*
 * Draws the travelling pulses of the transmitting emitters on the plan, then the emitter, probe
 * and receiver markers above them. For each emitter a project with that source alone is made, and
 * the pulse ages, computed once from the scene time, are drawn against it either as continuous
 * fronts or as dots and particles. Fronts are the circles in which spheres around the source or
 * its mirror images cut the receiver's height, coloured by the level received there. The active
 * emitter also gets its paths to the current receiver with rings running along them. Drawing order
 * is stacking order, so moving a call changes what covers what.
 */
#include "ui/plan_radio_overlay.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>

#include "app/coverage_state.hpp"
#include "app/wave_field_state.hpp"
#include "i18n/element_name.hpp"
#include "interface/skin.hpp"
#include "i18n/translation.hpp"
#include "model/physical_constants.hpp"
#include "radio/link_budget.hpp"
#include "radio/path_delay.hpp"
#include "radio/reception.hpp"
#include "radio/segment_losses.hpp"
#include "radio/wave_visuals.hpp"
#include "radio/wavefront_timing.hpp"
#include "ui/plan_layers.hpp"
#include "ui/widgets/label_layer.hpp"
#include "ui/view_tools.hpp"

namespace pelk {
namespace {

// Levels at or below this are not drawn as fronts or ring dots; brightness counts from it and is
// full 65 dB higher, at -30 dBm.
constexpr float kVisibleFloorDbm = -95.0f;
constexpr float kBrightnessSpanDb = 65.0f;
constexpr float kBrightnessExponent = 1.6f;
constexpr float kIsolatedFade = 0.45f;
constexpr float kOrangeMarginDb = 1.0f;
constexpr float kContactHalfLengthM = 0.09f;
// The direct path has a negative index and can be highlighted itself, so "no highlight" needs a
// value apart from the path indices.
constexpr int32_t kNoHighlight = -2;

struct Rgb8 {
  int r, g, b;
};
constexpr Rgb8 kDirectFront{255, 205, 111};
constexpr Rgb8 kDirectDot{255, 204, 109};
constexpr Rgb8 kWeakenedFront{255, 135, 75};
constexpr Rgb8 kMirrorFront{100, 220, 255};
constexpr Rgb8 kReflectedRing{99, 222, 255};
constexpr Rgb8 kScreenEdge{184, 107, 255};
constexpr Rgb8 kParticleHalo{100, 210, 255};
constexpr Rgb8 kParticleCore{100, 220, 255};
constexpr Rgb8 kContactGlow{230, 240, 255};
constexpr Rgb8 kContactCore{245, 250, 255};
constexpr Rgb8 kRingCentre{240, 255, 255};
constexpr Rgb8 kDisabledEmitter{114, 114, 114};
constexpr Rgb8 kReceiverMarker{255, 198, 87};
constexpr Rgb8 kReceiverSelection{255, 222, 155};
constexpr Rgb8 kProbeA{100, 195, 255};
constexpr Rgb8 kProbeB{255, 150, 100};
constexpr ImU32 kPathNumberDisc = IM_COL32(12, 20, 28, 235);
constexpr ImU32 kPathNumberText = IM_COL32(230, 240, 245, 255);

// Alpha is clamped because the packed colour has eight bits for it: 256 would wrap round to fully
// transparent.
ImU32 colour(Rgb8 c, int alpha = 255) { return IM_COL32(c.r, c.g, c.b, std::clamp(alpha, 0, 255)); }

Rgb8 paletteColour(int32_t number) {
  const Rgb c = emitterPalette(number);
  return {int(c.r * 255.0f), int(c.g * 255.0f), int(c.b * 255.0f)};
}

// A level that is not finite is no signal.
float usableLevel(float dbm) { return std::isfinite(dbm) ? dbm : kNoSignalDbm; }

// The rectangle is low x, low y, high x, high y, and its edges count as inside.
bool insideRect(const std::array<float, 4>& rect, PlanPoint p) {
  return p.x >= rect[0] && p.x <= rect[2] && p.y >= rect[1] && p.y <= rect[3];
}

ImVec2 screenOf(const PlanScreen& transform, PlanPoint p) {
  return toImVec2(transform.planToScreen(p));
}

// One front of a pulse: its point at an angle (none: outside its geometry) and the level that a
// point of it receives (none: not reached by a path of its kind).
enum class FrontKind { direct, mirror, screenEdge };
// The functions may refer to locals of the code that builds the front, so a front has to be
// stroked before those go out of scope and must not be stored.
struct Front {
  FrontKind kind = FrontKind::direct;
  std::function<std::optional<PlanPoint>(float)> pointAt;
  std::function<std::optional<float>(PlanPoint)> levelAt;
};

// A path of the other kind counts as no path, so a mirror front is not lit by a diffracted path,
// nor a screen edge front by a reflected one.
std::optional<float> pathLevel(const std::optional<RadioPath>& path, bool diffracted) {
  if (!path || path->diffracted != diffracted) return std::nullopt;
  return usableLevel(path->power);
}

// Walks the front in `n` angle steps and joins neighbouring points that are both visible. A point
// outside the geometry, outside the bounds or too weak leaves a gap.
void strokeFront(ImDrawList* drawList, const PlanScreen& transform, const Front& front,
                 int n, const std::array<float, 4>& coverage, float fade, Rgb8 fixed,
                 std::optional<float> freeSpaceDbm) {
  std::optional<ImVec2> previous;
  float previousLevel = 0.0f;
  for (int l = 0; l <= n; ++l) {
    // The last step wraps to angle 0 exactly, so the circle closes without a seam from rounding.
    const float theta = float(l % n) * kTwoPiF / float(n);
    const std::optional<PlanPoint> p = front.pointAt(theta);
    std::optional<float> level;
    // The bounds are tested first, so no level is computed for points that would not be drawn.
    if (p && insideRect(coverage, *p)) level = front.levelAt(*p);
    if (!level || !(*level > kVisibleFloorDbm)) {
      // Forgetting the previous point breaks the line here; otherwise a chord would be drawn
      // straight across the gap.
      previous.reset();
      continue;
    }
    const ImVec2 screen = screenOf(transform, *p);
    if (previous) {
      // The weaker end sets the whole segment. With ends at -60 and -50 dBm it is drawn for -60:
      // brightness 0.37, and alpha 83 for the thin stroke when the fade is 1.
      const float lower = std::min(previousLevel, *level);
      const float b = levelBrightness(lower) * fade;
      // The direct front turns orange where it runs more than 1 dB below free space.
      Rgb8 c = fixed;
      if (freeSpaceDbm && *freeSpaceDbm - lower > kOrangeMarginDb) c = kWeakenedFront;
      // Three strokes over each other, from wide and faint to thin and strong, make a glow around
      // a sharp line.
      drawList->AddLine(*previous, screen, colour(c, int(b * 32.0f)), 9.0f);
      drawList->AddLine(*previous, screen, colour(c, int(b * 90.0f)), 4.0f);
      drawList->AddLine(*previous, screen, colour(c, int(b * 225.0f)), 1.5f);
    }
    previous = screen;
    previousLevel = *level;
  }
}

std::optional<PlanPoint> circlePoint(PlanPoint centre, float radius, float theta) {
  return centre + radius * glm::vec2(std::cos(theta), std::sin(theta));
}

// The dotted form of the direct front. The number of dots depends on the density alone, so they
// move apart as the ring grows.
void drawDirectRing(ImDrawList* drawList, const Project& single,
                    const std::array<float, 4>& coverage, float age, const ViewSettings& view,
                    const PlanScreen& transform) {
  const Source& source = single.primarySource;
  const float receiverZ = single.currentReceiver.position.z;
  const float r = age * kSpeedOfLightMPerNsF;
  const float dz = receiverZ - source.height;
  // Until the sphere has reached the receiver's height there is no ring, and the root below would
  // be of a negative number. With a height difference of 1.5 m and a travelled 2.5 m the radius is
  // 2.0 m.
  if (!(r > std::fabs(dz))) return;
  const float radius = std::sqrt(r * r - dz * dz);
  const int count = densityFactor(view.density) * 360;
  const Rgb8 c = view.colorIndex < 0 ? kDirectDot : paletteColour(view.colorIndex);
  for (int k = 0; k < count; ++k) {
    const float angle = float(k) * kTwoPiF / float(count);
    const PlanPoint p = source.pos + radius * glm::vec2(std::cos(angle), std::sin(angle));
    if (!insideRect(coverage, p)) continue;
    const float level = usableLevel(directPathPower(single, p, receiverZ));
    if (!(level > kVisibleFloorDbm)) continue;
    drawList->AddCircleFilled(screenOf(transform, p), 2.2f,
                              colour(c, int(levelBrightness(level) * view.fade * 255.0f)));
  }
}

// The paths from the active emitter to the current receiver, with their rings.
void drawReceiverPaths(const PlanWaveScene& scene, ImDrawList* drawList, const Project& single,
                       const ViewSettings& copy, const std::vector<float>& ages,
                       const PlanScreen& transform) {
  const ViewSettings& view = scene.view;
  const std::vector<RadioPath>& paths = scene.paths;
  // Holds positions in `paths`, not copies, so that an entry can be compared with the selected
  // path below.
  std::vector<int32_t> listed;
  if (view.inspect) {
    listed = displayedPaths(paths, view);
  } else {
    for (int32_t k = 0; k < int32_t(paths.size()); ++k) listed.push_back(k);
  }
  const Source& source = single.primarySource;
  const glm::vec3& receiver = single.currentReceiver.position;
  const PlanPoint receiverPoint(receiver.x, receiver.y);
  const Rgb8 pathColour = paletteColour(source.color);
  std::vector<RadioPath> animated;
  // The number comes from the place in the list, hidden entries included: with the direct path
  // first and switched off, the next path is still labelled 2.
  for (std::size_t number = 0; number < listed.size(); ++number) {
    const int32_t k = listed[number];
    const RadioPath& path = paths[std::size_t(k)];
    const bool direct = path.index < 0;
    if ((direct && !view.direct) || (!direct && !view.reflected)) continue;
    const bool selected = k == scene.selectedPath;
    const ImU32 c = colour(pathColour, selected ? 245 : 70);
    const float width = selected ? 2.5f : 1.0f;
    const ImVec2 from = screenOf(transform, source.pos);
    const ImVec2 to = screenOf(transform, receiverPoint);
    if (direct) {
      drawList->AddLine(from, to, c, width);
    } else {
      const ImVec2 via = screenOf(transform, {path.point.x, path.point.y});
      drawList->AddLine(from, via, c, width);
      drawList->AddLine(via, to, c, width);
    }
    if (view.inspect) {
      // The number sits where the signal is at half the path's delay, so on a bent path it lies on
      // the drawn route and not between its ends.
      const glm::vec3 half = pathPointAtTime(single, path, receiverPoint, receiver.z,
                                             pathDelayNs(path) * 0.5f);
      const ImVec2 at = screenOf(transform, {half.x, half.y});
      drawList->AddCircleFilled(at, 9.0f, kPathNumberDisc);
      const std::string text = std::to_string(number + 1);
      drawList->AddText(ImVec2(at.x - 3.0f, at.y - 6.0f), kPathNumberText, text.c_str());
    }
    // Reached only by paths that passed the switches above, so rings do not run along a line that
    // is not drawn.
    if (scene.allPathTrails || selected) animated.push_back(path);
  }
  // The lines above stay when the pulses are hidden; only the moving rings depend on this switch.
  if (!copy.visible) return;
  // The selection can be negative or point past the end of the current list, so both are checked
  // before it is used as an index.
  const bool highlight = view.inspect && scene.selectedPath >= 0 &&
                         std::size_t(scene.selectedPath) < paths.size();
  // What is handed on is the path's own index, which the rings carry too, and not its position in
  // the list.
  const int32_t wall = highlight ? paths[std::size_t(scene.selectedPath)].index : kNoHighlight;
  for (float age : ages) {
    drawPlanPulseRings(drawList, single, animated, age, transform, view.trailNs, copy.colorIndex,
                       view.direct, view.reflected, wall);
  }
}

// Without a label layer the name is written to the draw list at once.
void addName(ImDrawList* drawList, LabelLayer* labels, ImVec2 at, ImU32 c,
             const std::string& name, bool selected) {
  if (labels) {
    labels->add(at, c, name, selected ? 100 : 20);
  } else {
    drawList->AddText(at, c, name.c_str());
  }
}

void drawMarkers(const PlanWaveScene& scene, ImDrawList* drawList, const PlanScreen& transform,
                 LabelLayer* labels) {
  const Project& project = scene.project;
  const ViewSettings& view = scene.view;
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& e = project.emitter(i);
    const bool active = i == project.activeEmitter;
    // The field view shows all emitters; elsewhere an emitter must be visible and, in the
    // active-only view, be the active one.
    if (!view.field && !(e.visible && (project.emitterView != EmitterView::activeOnly || active)))
      continue;
    // A disabled emitter keeps its marker in grey. In the field view, "selected only" greys the
    // emitters other than the active one as well.
    const bool grey = !e.enabled || (view.field && view.fieldSettings.selectedOnly && !active);
    const ImU32 c = colour(grey ? kDisabledEmitter : paletteColour(e.color));
    const ImVec2 at = screenOf(transform, e.pos);
    drawList->AddCircleFilled(at, 9.0f, c);
    const bool selected = e.id == view.selectedId;
    if (selected) drawList->AddCircle(at, 15.0f, c, 32, 2.0f);
    addName(drawList, labels, ImVec2(at.x + 17.0f, at.y - 8.0f), c, shownElementName(e.name),
            selected);
  }
  if (view.field && view.probes) {
    const int probes = view.secondProbe ? 2 : 1;
    for (int k = 0; k < probes; ++k) {
      const ImU32 c = colour(k == 0 ? kProbeA : kProbeB);
      const ImVec2 at = screenOf(transform, view.probePoints[std::size_t(k)]);
      drawList->AddCircle(at, 11.0f, c, 24, 2.0f);
      drawList->AddText(ImVec2(at.x + 13.0f, at.y - 14.0f), c, translate(k == 0 ? "A" : "B"));
    }
  }
  // This return must stay below the emitters and probes, which are drawn without a receiver too.
  if (!project.hasReceiver) return;
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& r = project.receiver(i);
    const ImVec2 at = screenOf(transform, {r.position.x, r.position.y});
    drawList->AddCircleFilled(at, 7.0f, colour(kReceiverMarker));
    const bool selected = r.id == view.selectedId;
    const ImU32 c = colour(kReceiverSelection);
    if (selected) drawList->AddCircle(at, 13.0f, c, 32, 2.0f);
    addName(drawList, labels, ImVec2(at.x + 14.0f, at.y - 8.0f), c, shownElementName(r.name),
            selected);
  }
}

}  // namespace

// Marks where the front touches the walls by short strokes centred on the contact. Their length is
// in metres and follows the zoom, while their thickness is in pixels and does not.
void drawWallContacts(ImDrawList* drawList, const Project& single, float age, float fade,
                      const PlanScreen& transform) {
  for (const WallFrontContact& contact : wallFrontContacts(single, age, false)) {
    const float b = levelBrightness(contact.incidentDbm) * fade * contact.weight;
    const PlanPoint point(contact.x, contact.y);
    const glm::vec2 along = kContactHalfLengthM * glm::vec2(contact.directionX, contact.directionY);
    const ImVec2 from = screenOf(transform, point - along);
    const ImVec2 to = screenOf(transform, point + along);
    drawList->AddLine(from, to, colour(kContactGlow, int(b * 55.0f)), 12.0f);
    drawList->AddLine(from, to, colour(kContactCore, int(b * 240.0f)), 3.0f);
  }
}

// Maps a level to 0..1 with a curve that holds weak levels down: -95 dBm gives 0, -62.5 dBm gives
// 0.33 instead of 0.5, and -30 dBm or more gives 1.
float levelBrightness(float dbm) {
  const float x = std::clamp((usableLevel(dbm) - kVisibleFloorDbm) / kBrightnessSpanDb, 0.0f, 1.0f);
  return std::pow(x, kBrightnessExponent);
}

void drawPlanPulseFronts(ImDrawList* drawList, const Project& single,
                         const std::array<float, 4>& coverage, float ageNs,
                         const ViewSettings& view, const PlanScreen& transform) {
  if (!view.visible || !(ageNs > 0.0f)) return;
  const Source& source = single.primarySource;
  const PlanPoint emitter = source.pos;
  const float receiverZ = single.currentReceiver.position.z;
  const float r = ageNs * kSpeedOfLightMPerNsF;
  // No circle means that the sphere has not reached the receiver's height; then the mirror and
  // screen edge fronts are left out as well.
  const std::optional<float> circle = frontCircleRadiusM(ageNs, receiverZ - source.height);
  if (!circle) return;
  const float e = *circle;

  const int32_t wallCount = int32_t(single.walls.size());
  const int density = densityFactor(view.density);
  // About one segment per 3 pixels of circumference: at 50 px per metre and a 4 m radius that is
  // 418. The cap comes before the conversion, as a huge float does not fit an int.
  const int perCircumference =
      int(std::min(100000.0f, transform.scale * kTwoPiF * e / 3.0f));
  // Shares the work among the walls: 20 walls allow 600 segments a front, 100 walls would allow
  // 120 but get 180. That minimum also keeps the upper limit of the clamp below from falling under
  // its lower one.
  const int budget = std::min(std::max(12000 / std::max(1, wallCount), 180), 720 * density);
  const int n = std::clamp(perCircumference, 180, budget);
  // Walls take the indices from 0, and the two horizontal surfaces follow them. Screen edge fronts
  // are drawn in the same loop, so they disappear with the reflections.
  const int32_t reflectors = view.reflected && single.reflections
                                 ? wallCount + (single.horizontalSurfaces ? 2 : 0)
                                 : 0;
  // A negative colour index colours fronts by their type; otherwise all fronts of this emitter
  // share its palette colour.
  const bool byType = view.colorIndex < 0;
  const Rgb8 palette = byType ? kDirectFront : paletteColour(view.colorIndex);
  auto fixed = [&](Rgb8 typeColour) { return byType ? typeColour : palette; };

  auto draw = [&](const Front& front, Rgb8 c, std::optional<float> freeSpace) {
    strokeFront(drawList, transform, front, n, coverage, view.fade, c, freeSpace);
  };

  if (view.direct) {
    Front front;
    front.pointAt = [&](float theta) { return circlePoint(emitter, e, theta); };
    front.levelAt = [&](PlanPoint p) -> std::optional<float> {
      return usableLevel(directPathPower(single, p, receiverZ));
    };
    std::optional<float> freeSpace;
    // Points of the front at receiver height are all `r` away from the source, so one free-space
    // level serves the whole circle. In palette colours it stays empty, which keeps the orange
    // from mixing with them.
    if (byType) {
      freeSpace = emitterLinkBudget(source, single.currentReceiver) -
                  freeSpacePathLossDb(r, source.frequency);
    }
    draw(front, fixed(kDirectFront), freeSpace);
  }

  const glm::vec3 sourceAt = sourcePoint(source);
  for (int32_t j = 0; j < reflectors; ++j) {
    // The index test must come first, because the horizontal surfaces have no entry in `walls`. A
    // screen does not end the step: its mirror front is tried below too.
    if (j < wallCount && single.walls[std::size_t(j)].rfOpaqueScreen) {
      Front front;
      front.kind = FrontKind::screenEdge;
      front.pointAt = [&, j](float theta) -> std::optional<PlanPoint> {
        const std::optional<glm::vec3> q =
            edgeDiffractedFrontPoint(single, j, ageNs, theta, 0.0f, false);
        if (!q) return std::nullopt;
        return PlanPoint(q->x, q->y);
      };
      front.levelAt = [&, j](PlanPoint p) {
        return pathLevel(screenDiffractionPath(single, j, p, receiverZ), true);
      };
      draw(front, fixed(kScreenEdge), std::nullopt);
    }
    const std::optional<glm::vec3> image = mirrorImage(single, j, sourceAt, r);
    if (!image) continue;
    // The image's own height is used, since a horizontal surface mirrors the source vertically and
    // its front reaches the receiver's height at another time.
    const std::optional<float> radius = frontCircleRadiusM(ageNs, receiverZ - image->z);
    if (!radius) continue;
    const PlanPoint centre(image->x, image->y);
    Front front;
    front.kind = FrontKind::mirror;
    front.pointAt = [centre, radius](float theta) { return circlePoint(centre, *radius, theta); };
    front.levelAt = [&, j](PlanPoint p) {
      return pathLevel(reflectionPath(single, j, p, receiverZ), false);
    };
    draw(front, fixed(kMirrorFront), std::nullopt);
  }
}

void drawPulseRingMarkers(ImDrawList* drawList, const PlanScreen& transform,
                          const std::vector<PulseRingMarker>& rings, int32_t colourIndex,
                          bool showDirect, bool showReflected, int32_t highlightedWall) {
  // Drawn from the back, so the first ring of the list ends up on top.
  for (auto ring = rings.rbegin(); ring != rings.rend(); ++ring) {
    if (!(ring->reflected ? showReflected : showDirect)) continue;
    // With a highlight set, other rings drop to 0.3 of their opacity and shrink too: at opacity 1
    // the halo goes from 12 to 9.2 px and the core from 5 to 3.6 px.
    const bool full = highlightedWall == kNoHighlight || highlightedWall == ring->pathIndex;
    const float m = ring->opacity * (full ? 1.0f : 0.3f);
    const Rgb8 c = colourIndex >= 0 ? paletteColour(std::min(colourIndex, 7))
                   : ring->reflected ? kReflectedRing
                                     : kDirectFront;
    const ImVec2 at = screenOf(transform, {ring->position.x, ring->position.y});
    drawList->AddCircleFilled(at, 4.0f * m + 8.0f, colour(c, int(m * 25.0f)));
    drawList->AddCircleFilled(at, 2.0f * m + 3.0f, colour(c, int(m * 220.0f)));
    drawList->AddCircleFilled(at, 1.5f, colour(kRingCentre, int(m * 255.0f)));
  }
}

void drawRayParticles(ImDrawList* drawList, const PlanScreen& transform,
                      const std::vector<RayParticle>& particles, int32_t colourIndex,
                      float fade) {
  for (const RayParticle& particle : particles) {
    const float b = levelBrightness(particle.power) * fade;
    Rgb8 halo = particle.diffracted ? kScreenEdge : kParticleHalo;
    Rgb8 core = particle.diffracted ? kScreenEdge : kParticleCore;
    // A palette colour replaces both shades, so diffracted particles then look like the others.
    if (colourIndex >= 0) halo = core = paletteColour(colourIndex);
    const ImVec2 at = screenOf(transform, {particle.position.x, particle.position.y});
    drawList->AddCircleFilled(at, 5.0f, colour(halo, int(b * 45.0f)));
    drawList->AddCircleFilled(at, b + 1.5f, colour(core, int(b * 255.0f)));
  }
}

// Computes the rings for this age and hands them straight to the marker drawing; nothing is kept
// between frames.
void drawPlanPulseRings(ImDrawList* drawList, const Project& single,
                        const std::vector<RadioPath>& paths, float ageNs,
                        const PlanScreen& transform, float trailNs, int32_t colourIndex,
                        bool showDirect, bool showReflected, int32_t highlightedWall) {
  drawPulseRingMarkers(drawList, transform, pulseRings(single, paths, ageNs, trailNs),
                       colourIndex, showDirect, showReflected, highlightedWall);
}

void drawPlanRadioOverlay(const Project& project, const ViewSettings& view,
                          const CoverageState& coverage, const WaveFieldState& waveField,
                          const std::array<float, 4>& coverageBounds, ImDrawList* drawList,
                          const PlanTransform& transform, LabelLayer* labels) {
  // The scene is filled by position, so these values must stay in the order of its fields.
  drawPlanWaves(drawList,
                {project, view, coverage.receiverPaths, coverage.selectedPath,
                 waveField.allPathTrails, coverageBounds, waveField.fieldTime},
                transform, labels);
}

// Goes through the emitters one after another, with all ages of one drawn before the next, and
// puts the markers on top at the end.
void drawPlanWaves(ImDrawList* drawList, const PlanWaveScene& scene, const PlanScreen& transform,
                   LabelLayer* labels) {
  const Project& project = scene.project;
  const ViewSettings& view = scene.view;
  const std::array<float, 4>& coverage = scene.bounds;
  const std::vector<float> ages = pulseAges(scene.timeNs, view.pulseIntervalNs);
  for (int32_t i : transmittingEmitters(project, false)) {
    // The helpers read the emitter from `primarySource`, so each one needs a project reduced to
    // it.
    const Project single = singleEmitterProject(project, i);
    // A fresh copy per emitter keeps its fade and colour from carrying over to the next.
    ViewSettings copy = view;
    // The field and volume views replace the pulses, so these are switched off here while markers
    // are still drawn.
    if (view.field || view.architecturalVolume) {
      copy.visible = false;
      copy.clean = true;
    }
    copy.fade = view.isolate && i != project.activeEmitter ? kIsolatedFade : 1.0f;
    // With a single emitter the view's own index stays, which leaves colouring by type possible.
    if (project.emitterCount() >= 2) copy.colorIndex = project.emitter(i).color;

    for (float age : ages) {
      // The fronts check the visibility themselves; the dots and particles rely on the checks made
      // here.
      if (copy.bands) {
        drawPlanPulseFronts(drawList, single, coverage, age, copy, transform);
      } else {
        if (copy.visible && copy.reflected) {
          drawRayParticles(
              drawList, transform,
              reflectedRayParticles(single, {coverage[0], coverage[1]}, {coverage[2], coverage[3]},
                                    age, densityFactor(copy.density)),
              copy.colorIndex, copy.fade);
        }
        if (copy.visible && copy.direct)
          drawDirectRing(drawList, single, coverage, age, copy, transform);
      }
      if (copy.visible && copy.contacts)
        drawWallContacts(drawList, single, age, copy.fade, transform);
    }
    // Decided by the unchanged view, not the copy. An active emitter that is not among the
    // transmitting ones gets no paths.
    if (i == project.activeEmitter && project.hasReceiver && !view.clean && !view.field)
      drawReceiverPaths(scene, drawList, single, copy, ages, transform);
  }
  drawMarkers(scene, drawList, transform, labels);
}

}  // namespace pelk
