#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "studies/slice_display.hpp"
#include "studies/surface_quadrature.hpp"
#include "volume/field_component.hpp"

// The combined field of coupled regions sampled on a horizontal plane or a stack of layers, and
// the pure functions every view of it (plan, scene, export) draws with.
namespace pelk {

constexpr int32_t kMinSavedSliceSide = 2;
// A plane may take the whole budget: 181 x 181 samples.
constexpr int32_t kMaxSliceSide = 181;
constexpr int32_t kMaxSliceLayers = 64;
constexpr std::size_t kMaxSliceSamples = 32768;

// The largest sample spacing at which a slice shows the waves' phase: an eighth of a wavelength.
double phaseResolvedSpacing(double wavelengthM);

struct ExchangeBox {
  glm::dvec3 low{0.0, 0.0, 0.0};
  glm::dvec3 high{0.0, 0.0, 0.0};
};

// Sample of column k (x), row j (y), layer i (z) is entry side (side i + j) + k; samples sit at
// cell centres of the box, except that one layer lies at low.z.
struct ExchangeSlice {
  glm::dvec3 low{0.0, 0.0, 0.0};
  glm::dvec3 high{0.0, 0.0, 0.0};  // high.z == low.z for one layer
  int32_t side = 0;
  int32_t layers = 1;
  int32_t selectedLayer = 0;
  bool showVolume = true;
  float volumeOpacity = 0.065f;
  bool smooth = true;
  float brightness = 1.0f;  // gain before the colour ramp
  float contrast = 1.0f;    // exponent of the colour ramp
  SlicePlane plane = SlicePlane::xy;
  int32_t selectedColumn = 0;
  double wavelength = 0.0;  // m
  double peak = 0.0;        // largest resolved electric amplitude, V/m
  std::vector<VolumePhasor> fields;
  std::vector<uint8_t> valid;
  uint64_t resolved = 0;
  std::string sourceId;
  std::vector<std::string> unavailableReasons;
  std::vector<ExchangeBox> regions;

  // The two in-plane components of p on the shown section; height grows upward on screen.
  glm::dvec2 planeComponents(const glm::dvec3& p) const;
  // Sample spacing at most a wavelength / 8 on every sampled axis.
  bool phaseResolved() const;
  // World coordinate of the shown section along its normal axis, m.
  double sectionPosition() const;
  // World point of section coordinates (u, v), measured in samples from the low corner.
  glm::dvec3 planePoint(double u, double v) const;
};

// The request and view state of the combined field that the user edits.
struct ExchangeSliceSettings {
  bool visible = false;
  bool animate = true;
  bool active = false;
  int32_t layers = 1;
  float depth = 0.4f;  // m, used with more than one layer
  SliceMode mode = SliceMode::signalStrength;
  int32_t side = 32;
  FieldComponent component = FieldComponent::ez;  // never the magnitude
  float height = 1.0f;
  float width = 1.0f;
  glm::vec2 center{0.0f, 0.0f};
  double phase = 0.0;  // rad, [0, 2 pi)
  int32_t phaseFrame = -1;
  std::string status;
};

// The shown section's rows (`side` for the horizontal section, `layers` for a vertical one), its
// normal axis (0 x, 1 y, 2 z) and the sample entry of its row and column.
int32_t exchangeSectionRows(const ExchangeSlice& slice);
int exchangeSectionNormal(const ExchangeSlice& slice);
std::size_t exchangeSectionEntry(const ExchangeSlice& slice, int32_t row, int32_t column);

// RGBA of one sample's electric field in the display mode, component and phase of `view`.
glm::vec4 exchangeSliceColor(const ExchangeSlice& slice, const ComplexVector& electric,
                             const ExchangeSliceSettings& view);

// Bilinear sample of the shown section at (u, v); false and zero when any contributing corner is
// unavailable.
bool exchangeSliceSample(const ExchangeSlice& slice, double u, double v, VolumePhasor& out);

// The parts per side into which a view splits each sample's cell: 2 x 2 with smoothing, one on
// a fine slice, whose cells are small on screen and already shaded between their corners.
int32_t smoothCellParts(int32_t side, bool smooth);

// The colour a smoothed view draws at (u, v): that of the bilinear sample where the slice is
// phase-resolved; otherwise that of the samples' amplitudes interpolated, because phasors
// farther apart than an eighth of a wavelength cancel in between and their sum would draw the
// sampling grid as stripes. False next to an unavailable sample, as exchangeSliceSample.
bool exchangeSliceSmoothColor(const ExchangeSlice& slice, double u, double v,
                              const ExchangeSliceSettings& view, glm::vec4& colour);

// The centre of sample (column i, row j, layer k) of a slice over `low`..`high`: the one height of
// a single layer, else the middle of layer k.
glm::dvec3 samplingCellCenter(const glm::dvec3& low, const glm::dvec3& high, int32_t side,
                              int32_t layers, int32_t i, int32_t j, int32_t k);
inline glm::dvec3 samplingCellCenter(const ExchangeSlice& slice, int32_t i, int32_t j, int32_t k) {
  return samplingCellCenter(slice.low, slice.high, slice.side, slice.layers, i, j, k);
}

// sqrt(|Ex|^2 + |Ey|^2 + |Ez|^2), V/m.
double exchangeFieldMagnitude(const VolumePhasor& phasor);

// Recounts `resolved` and `peak` from the samples and their mask.
void recountExchangeSlice(ExchangeSlice& slice);

// Throws std::runtime_error when a stored slice is inconsistent.
void validateExchangeSlice(const ExchangeSlice& slice);

}  // namespace pelk
