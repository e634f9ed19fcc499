#pragma once
// The geometry of every scene frame that follows the view rather than the building: the coverage
// height-slice plane, surface outlines, antenna axes, radio path lines and the guides of a
// combined-field slice. Flat-coloured vertices carry style code 2.
#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/project.hpp"
#include "radio/ray_paths.hpp"
#include "render/scene_meshes.hpp"

namespace pelk {

using LineColour = std::array<float, 4>;

// One sample of a combined field: complex E and H, components plan x, plan y, height.
struct SliceFieldSample {
  std::array<std::complex<double>, 3> e{};
  std::array<std::complex<double>, 3> h{};
};

struct SliceBox {
  std::array<double, 3> low{};  // x, y, height
  std::array<double, 3> high{};
};

// What the scene draws of a combined-field slice: its shown section, its samples (layer by layer,
// row by row, column by column, as the availability bytes), the emitter it was computed for, the
// object boxes inside it and the display's shown quantity (2 the energy flow).
struct SceneSlice {
  SliceSection section;
  bool volumetric = false;
  std::span<const SliceFieldSample> samples;
  std::string sourceEmitterId;
  std::vector<SliceBox> objectBoxes;
  SliceMode shownQuantity = SliceMode::signalStrength;
  SliceCornerColour colour;  // the colours of the section quads
  // The cell sprites of a volumetric slice of several layers: the slice's opacity and the colour
  // of one sample (by its index); no cells are drawn without it.
  float opacity = 1.0f;
  std::function<std::array<float, 3>(int64_t sample)> cellColour;
};

constexpr float kCoveragePlaneCode = 4.0f;
constexpr float kFlatColourCode = 2.0f;

// The segment from (a, height of a) to (b, height of b) of a line list.
void addLine(std::vector<SceneVertex>& list, PlanPoint a, float heightA, PlanPoint b,
             float heightB, const LineColour& colour);
// A 0.6 m line along the antenna axis (azimuth and elevation in degrees) centred on the antenna.
void addAntennaMarker(std::vector<SceneVertex>& list, PlanPoint point, float height,
                      float azimuthDeg, float elevationDeg, const LineColour& colour);

// The coverage plane over `bounds` at `sliceHeight`, kept between 0.1 m and the surfaces' height
// (itself kept within 0.1..10 m); coloured from the coverage field by its texture coordinates.
void addHeightSlicePlane(std::vector<SceneVertex>& list, const Project& project,
                         const std::array<float, 4>& bounds, float sliceHeight);

// Floor and ceiling outlines of the horizontal surfaces, when they are on.
void addSurfaceOutline(std::vector<SceneVertex>& list, const Project& project);

// The antenna axes of the emitters taking part in the wave displays and of the current receiver,
// when the project uses polarized antennas.
void addAntennaMarkers(std::vector<SceneVertex>& list, const Project& project);

// The project has an emitter and a receiver and its active emitter is enabled and visible.
bool pathsAvailable(const Project& project);

struct PathLineView {
  bool inspect = false;
  int32_t pathLimit = 3;
  float minimumPathDbm = -95.0f;
  bool reflected = true;
  bool direct = true;
};

// The lines of the inspected paths (the strongest of the receiver's paths) or else of the
// selected path, from the active emitter via the interaction point to the current receiver.
// `receiverPaths` is asked only when the inspected paths are drawn.
void addPathLines(std::vector<SceneVertex>& list, const Project& project,
                  const std::function<const std::vector<RadioPath>&()>& receiverPaths,
                  const std::optional<RadioPath>& selected, const PathLineView& view);

// Crosses on missing samples of the shown section, energy-flow arrows (counted in `arrows`), the
// section outline, the slice box and its object boxes.
void addSliceGuides(std::vector<SceneVertex>& list, const SceneSlice& slice, int32_t& arrows);

}  // namespace pelk
