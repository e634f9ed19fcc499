/*
 * Turns the view-dependent parts of a scene, such as antenna axes, radio paths and slice guides,
 * into vertices appended to a list the caller owns. The line shapes end in addLine, which adds two
 * vertices per segment, while the coverage plane adds triangles, so lines and plane must go into
 * separate regions of a vertex list. Slice geometry is worked out in double precision as x, y,
 * height and narrowed to float in addSegment. The functions keep no state between calls.
 */
#include "render/scene_overlays.hpp"

#include <algorithm>
#include <cmath>

#include "model/physical_constants.hpp"
#include "studies/surface_quadrature.hpp"

namespace pelk {
namespace {

constexpr LineColour kFloorOutlineColour{0.18f, 0.42f, 0.48f, kFlatColourCode};
constexpr LineColour kCeilingOutlineColour{0.18f, 0.27f, 0.36f, kFlatColourCode};
constexpr LineColour kReceiverAxisColour{1.0f, 0.7f, 0.25f, kFlatColourCode};
constexpr LineColour kMissingSampleColour{0.8f, 0.52f, 0.18f, kFlatColourCode};
constexpr LineColour kEnergyFlowColour{0.92f, 0.97f, 1.0f, kFlatColourCode};
constexpr LineColour kSectionOutlineColour{0.36f, 0.81f, 0.85f, kFlatColourCode};
constexpr LineColour kSliceBoxColour{0.2f, 0.55f, 0.62f, kFlatColourCode};
constexpr LineColour kObjectBoxColour{0.65f, 0.5f, 0.25f, kFlatColourCode};
constexpr float kFloorOutlineHeightM = 0.025f;

using Point3 = std::array<double, 3>;  // x, y, height

LineColour paletteLine(int32_t colourIndex, float scale) {
  const std::array<float, 3> rgb = emitterPaletteColour(colourIndex);
  return {rgb[0] * scale, rgb[1] * scale, rgb[2] * scale, kFlatColourCode};
}

void addSegment(std::vector<SceneVertex>& list, const Point3& a, const Point3& b,
                const LineColour& colour) {
  addLine(list, {float(a[0]), float(a[1])}, float(a[2]), {float(b[0]), float(b[1])}, float(b[2]),
          colour);
}

void addBoxEdges(std::vector<SceneVertex>& list, const Point3& low, const Point3& high,
                 const LineColour& colour) {
  auto corner = [&](int bits) {
    return Point3{bits & 1 ? high[0] : low[0], bits & 2 ? high[1] : low[1],
                  bits & 4 ? high[2] : low[2]};
  };
  // Each edge joins two corners that differ in one axis bit.
  for (int bits = 0; bits < 8; ++bits) {
    // An edge is taken from the end whose axis bit is clear, so it is drawn once: corner 1 joins
    // corners 3 and 5 here, while its edge to corner 0 comes from corner 0. That makes 12 edges.
    for (int axis = 1; axis < 8; axis <<= 1) {
      if (!(bits & axis)) addSegment(list, corner(bits), corner(bits | axis), colour);
    }
  }
}

Point3 add(const Point3& a, const Point3& b, double scale) {
  return {a[0] + scale * b[0], a[1] + scale * b[1], a[2] + scale * b[2]};
}

double length(const Point3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

Point3 energyFlow(const SliceFieldSample& s) {
  const glm::dvec3 flux = meanPoyntingFlux(s.e, s.h);
  return {flux.x, flux.y, flux.z};
}

void addEnergyFlowArrow(std::vector<SceneVertex>& list, const Point3& centre, double cell,
                        const Point3& flow) {
  const double size = length(flow);
  const Point3 unit{flow[0] / size, flow[1] / size, flow[2] / size};
  const Point3 tip = add(centre, unit, 1.3 * cell);
  // A quarter turn in plan gives a vector perpendicular to the flow. For nearly vertical flow it
  // shrinks towards zero, so a turn in the y-height plane replaces it: flow (0, 0, 2) gives side
  // (0, -2, 0).
  Point3 side{-flow[1], flow[0], 0.0};
  if (length(side) < 0.000001 * size) side = {0.0, -flow[2], flow[1]};
  const double sideLength = length(side);
  addSegment(list, centre, tip, kEnergyFlowColour);
  for (double k : {-1.0, 1.0}) {
    Point3 head = tip;
    for (int i = 0; i < 3; ++i) head[i] += cell * (0.2 * k * side[i] / sideLength - 0.35 * unit[i]);
    addSegment(list, tip, head, kEnergyFlowColour);
  }
}

}  // namespace

// Height becomes the second vertex coordinate and plan y the third, so a caller must pass plan
// points and heights rather than scene coordinates.
void addLine(std::vector<SceneVertex>& list, PlanPoint a, float heightA, PlanPoint b,
             float heightB, const LineColour& colour) {
  list.push_back({{a.x, heightA, a.y}, {0.0f, 1.0f, 0.0f}, colour, {0.0f, 0.0f}});
  list.push_back({{b.x, heightB, b.y}, {0.0f, 1.0f, 0.0f}, colour, {0.0f, 0.0f}});
}

void addAntennaMarker(std::vector<SceneVertex>& list, PlanPoint point, float height,
                      float azimuthDeg, float elevationDeg, const LineColour& colour) {
  const float az = azimuthDeg * kDegreesToRadiansF;
  const float el = elevationDeg * kDegreesToRadiansF;
  // These offsets are half the line, applied to both sides of the antenna. At azimuth 0 and
  // elevation 30 they are about 0.26 m along plan x and 0.15 m in height.
  const float dx = 0.3f * std::cos(el) * std::cos(az);
  const float dy = 0.3f * std::cos(el) * std::sin(az);
  const float dz = 0.3f * std::sin(el);
  addLine(list, {point.x - dx, point.y - dy}, height - dz, {point.x + dx, point.y + dy},
          height + dz, colour);
}

void addHeightSlicePlane(std::vector<SceneVertex>& list, const Project& project,
                         const std::array<float, 4>& bounds, float sliceHeight) {
  // Keeping the ceiling at 0.1 or more makes the next clamp valid, because std::clamp needs a low
  // bound that is not above the high one. Surface height 2.5 with slice height 3 gives 2.5;
  // surface height 0.05 gives 0.1. Non-finite heights are replaced before they can reach the
  // vertices.
  const float ceiling =
      std::isfinite(project.surfaceHeight) ? std::clamp(project.surfaceHeight, 0.1f, 10.0f) : 10.0f;
  const float height = std::clamp(std::isfinite(sliceHeight) ? sliceHeight : 1.2f, 0.1f, ceiling);
  const auto& [minX, minY, maxX, maxY] = bounds;
  // Two triangles share the diagonal from (0, 0) to (1, 1). Each pair is both the position within
  // the bounds and the texture coordinate.
  constexpr float corners[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (const auto& [u, v] : corners) {
    list.push_back({{minX + (maxX - minX) * u, height, minY + (maxY - minY) * v},
                    {0.0f, 1.0f, 0.0f},
                    {1.0f, 1.0f, 1.0f, kCoveragePlaneCode},
                    {u, v}});
  }
}

void addSurfaceOutline(std::vector<SceneVertex>& list, const Project& project) {
  if (!project.horizontalSurfaces) return;
  const PlanPoint lo = project.surfaceMin;
  const PlanPoint hi = project.surfaceMax;
  const PlanPoint corners[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
  for (int i = 0; i < 4; ++i) {
    const PlanPoint a = corners[i];
    const PlanPoint b = corners[(i + 1) % 4];
    addLine(list, a, kFloorOutlineHeightM, b, kFloorOutlineHeightM, kFloorOutlineColour);
    addLine(list, a, project.surfaceHeight, b, project.surfaceHeight, kCeilingOutlineColour);
  }
}

void addAntennaMarkers(std::vector<SceneVertex>& list, const Project& project) {
  if (!project.polarizedAntennas) return;
  for (int32_t i : transmittingEmitters(project, false)) {
    const Source& e = project.emitter(i);
    addAntennaMarker(list, e.pos, e.height, e.antennaAzimuth, e.antennaElevation,
                     paletteLine(e.color, 1.0f));
  }
  if (project.hasReceiver) {
    const Receiver& r = project.currentReceiver;
    addAntennaMarker(list, {r.position.x, r.position.y}, r.position.z, r.azimuth, r.elevation,
                     kReceiverAxisColour);
  }
}

bool pathsAvailable(const Project& project) {
  if (!project.hasEmitter || !project.hasReceiver) return false;
  const Source& active = project.selectedEmitter();
  return active.enabled && active.visible;
}

void addPathLines(std::vector<SceneVertex>& list, const Project& project,
                  const std::function<const std::vector<RadioPath>&()>& receiverPaths,
                  const std::optional<RadioPath>& selected, const PathLineView& view) {
  std::vector<RadioPath> shown;
  // Inspecting takes precedence over the selected path, which is then drawn only if it is among
  // the strongest.
  if (view.inspect) {
    const std::vector<RadioPath>& paths = receiverPaths();
    for (int32_t i : strongestPathIndices(paths, view.pathLimit, view.minimumPathDbm)) {
      shown.push_back(paths[i]);
    }
  } else if (selected) {
    shown.push_back(*selected);
  }
  const Source& emitter = project.selectedEmitter();
  const glm::vec3 receiver = project.currentReceiver.position;
  for (const RadioPath& path : shown) {
    const bool direct = path.index == -1;
    // These switches act after the path limit, so with a limit of 3 and the direct path among the
    // three, hiding it leaves two paths.
    if (direct ? !view.direct : !view.reflected) continue;
    const bool chosen = selected && selected->index == path.index;
    const LineColour colour = paletteLine(emitter.color, chosen ? 1.0f : 0.25f);
    if (direct) {
      addLine(list, emitter.pos, emitter.height, {receiver.x, receiver.y}, receiver.z, colour);
    } else {
      const PlanPoint at{path.point.x, path.point.y};
      addLine(list, emitter.pos, emitter.height, at, path.point.z, colour);
      addLine(list, at, path.point.z, {receiver.x, receiver.y}, receiver.z, colour);
    }
  }
}

void addSliceGuides(std::vector<SceneVertex>& list, const SceneSlice& slice, int32_t& arrows) {
  const SliceSection& s = slice.section;
  const int64_t n = s.samplesPerSide;
  const int64_t layers = s.layers;
  // An empty section draws nothing, not even the object boxes, and the steps below cannot divide
  // by zero.
  if (n <= 0 || layers <= 0) return;
  // A section of one layer counts as horizontal whichever plane it names, because it has no second
  // layer to span upwards.
  const bool horizontal = layers == 1 || s.plane == SlicePlane::xy;
  const Point3 step{(s.high[0] - s.low[0]) / double(n), (s.high[1] - s.low[1]) / double(n),
                    (s.high[2] - s.low[2]) / double(layers)};
  const double cell = step[0];
  // The two axes of the section plane.
  Point3 axisA{1.0, 0.0, 0.0};
  Point3 axisB{0.0, 1.0, 0.0};
  if (!horizontal) {
    axisA = s.plane == SlicePlane::xz ? Point3{1.0, 0.0, 0.0} : Point3{0.0, 1.0, 0.0};
    axisB = {0.0, 0.0, 1.0};
  }
  const Point3 rising = add(axisA, axisB, 1.0);
  const Point3 falling = add(axisA, axisB, -1.0);
  const bool flow = slice.shownQuantity == SliceMode::energyFlow;

  for (int64_t layer = 0; layer < layers; ++layer) {
    for (int64_t row = 0; row < n; ++row) {
      for (int64_t column = 0; column < n; ++column) {
        // A horizontal section fixes the layer. An xz section fixes y, so selectedColumn is
        // compared with the row there, and with the column otherwise.
        const bool shown = horizontal                  ? layer == s.selectedLayer
                           : s.plane == SlicePlane::xz ? row == s.selectedColumn
                                                       : column == s.selectedColumn;
        if (!shown && !slice.volumetric) continue;
        // With n = 4, layer 1, row 2, column 3 has index (1 * 4 + 2) * 4 + 3 = 27. An index past
        // the end of the availability bytes counts as unavailable.
        const int64_t index = (layer * n + row) * n + column;
        const bool available =
            index < int64_t(s.available.size()) && s.available[size_t(index)] != 0;
        const Point3 centre{s.low[0] + (double(column) + 0.5) * step[0],
                            s.low[1] + (double(row) + 0.5) * step[1],
                            s.low[2] + (double(layer) + 0.5) * step[2]};
        // Crosses stay on the shown section even when a volumetric slice visits its other cells
        // too.
        if (shown && !available) {
          for (const Point3& diagonal : {rising, falling}) {
            addSegment(list, add(centre, diagonal, -0.32 * cell), add(centre, diagonal, 0.32 * cell),
                       kMissingSampleColour);
          }
        }
        // Arrows need a multiple of 3 in both column and row, so a horizontal layer with n = 10
        // has at most 16 of them. A volumetric slice thins its layers the same way.
        if (!flow || !available || column % 3 != 0 || row % 3 != 0) continue;
        if (slice.volumetric && layer % 3 != 0) continue;
        if (index >= int64_t(slice.samples.size())) continue;
        const Point3 energy = energyFlow(slice.samples[size_t(index)]);
        if (length(energy) < 1e-25) continue;
        addEnergyFlowArrow(list, centre, cell, energy);
        ++arrows;
      }
    }
  }

  const double far = double(n);
  const double across = horizontal ? double(n) : double(layers);
  const Point3 outline[4] = {slicePlanePoint(s, 0.0, 0.0), slicePlanePoint(s, far, 0.0),
                             slicePlanePoint(s, far, across), slicePlanePoint(s, 0.0, across)};
  for (int i = 0; i < 4; ++i) addSegment(list, outline[i], outline[(i + 1) % 4], kSectionOutlineColour);
  if (layers >= 2) addBoxEdges(list, s.low, s.high, kSliceBoxColour);
  for (const SliceBox& box : slice.objectBoxes) addBoxEdges(list, box.low, box.high, kObjectBoxColour);
}

}  // namespace pelk
