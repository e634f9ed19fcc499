// What a guided run will solve: the saved coupled regions, or one cube per field-enabled object
// in the study area with the settings of its local volume. Pure; the window runs it every frame.
#include <fmt/format.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/app.hpp"
#include "app/app_coupled_regions.hpp"
#include "app/guided_field_commands.hpp"
#include "model/furniture_geometry.hpp"
#include "model/physical_constants.hpp"
#include "radio/link_budget.hpp"
#include "radio/segment_losses.hpp"
#include "studies/building_feedback.hpp"
#include "studies/exchange_slice.hpp"
#include "studies/wavefront_fit.hpp"

namespace pelk {
namespace {

[[noreturn]] void refuse(const char* sentence) { throw std::runtime_error(sentence); }

// The sample spacing of a refined slice against an eighth of a wavelength.
constexpr double kFinerSpacingFactor = 0.999;

constexpr const char* kTooLarge =
    "The objects are too large for this frequency and the available grid budget. Use a smaller "
    "local study in advanced controls.";
// The region solve's capacities: edge samples of its loss audit, subdivisions of its energy
// surfaces, which lie max(3 cells, 0.15 wavelength) and one cell more outside the material.
constexpr uint64_t kMaxLossEdges = 262144;
constexpr double kMaxEnergySubdivisions = 40.0;
constexpr double kEnergyMarginWavelengths = 0.15;

bool lossy(const FurnitureObject& o) {
  return !o.perfectConductor && (o.sigma > 0.0f || o.volumeMaterial);
}

// At most the loss audit's edge samples of a lossy box: a side of L spans up to floor(L / cell)
// + 2 cells, and the audit samples every edge of them.
uint64_t lossEdgeBound(const glm::dvec3& extent, double cell) {
  uint64_t m[3];
  for (int a = 0; a < 3; ++a) m[a] = uint64_t(std::floor(extent[a] / cell)) + 2;
  return m[0] * (m[1] + 1) * (m[2] + 1) + m[1] * (m[0] + 1) * (m[2] + 1) +
         m[2] * (m[0] + 1) * (m[1] + 1);
}

double energySubdivisions(double largest, double cell, double lambda) {
  const double margin = std::max(3.0, std::ceil(kEnergyMarginWavelengths * lambda / cell));
  return std::ceil(12.0 * (std::floor(largest / cell) + 2.0 * margin + 4.0) * cell / lambda);
}

// A spherical wave of wavenumber k from R away bends across an object of size D by k D^2 / (8 R)
// rad; this is that bend times R.
double bendTimesDistance(double k, double size) { return k * size * size / 8.0; }

// How far the transmitter's wavefront may bend across an object for the 32 fitted plane waves
// to follow it within their tolerance.
constexpr double kMaxFittedBendRad = 0.4;
// The clearance beyond the object's own half-width between the antenna's axis, where the
// dipole's far field vanishes, and the direction to the object.
constexpr double kAxisClearanceRad = 3.0 * kDegreesToRadians;

// Refuses an object over which the transmitter's field cannot be fitted: too near for the
// wavefront's bend, or on the antenna's axis.
void requireFittableIllumination(const Source& emitter, const glm::dvec3& objectCentre,
                                 double objectSize) {
  const glm::dvec3 tx{emitter.pos.x, emitter.pos.y, emitter.height};
  const glm::dvec3 toward = objectCentre - tx;
  const double distance = glm::length(toward);
  const double k = kTwoPi / freeSpaceWavelengthM(double(emitter.frequency));
  const double nearest = bendTimesDistance(k, objectSize) / kMaxFittedBendRad;
  if (distance < nearest)
    throw std::runtime_error(fmt::format(
        "The transmitter is too close to an object for its wave to be fitted. Move it at least "
        "{:.2f} m from the object's centre, or use a smaller object.",
        nearest));
  const glm::dvec3 axis = glm::dvec3(antennaAxis(emitter.antennaAzimuth, emitter.antennaElevation));
  const double offAxis = std::acos(std::min(1.0, std::fabs(glm::dot(axis, toward / distance))));
  if (offAxis < std::atan(objectSize / (2.0 * distance)) + kAxisClearanceRad)
    refuse("The transmitter's antenna points straight at an object. Move the transmitter to one "
           "side of it or turn its antenna.");
}

// Beside a neighbour's echo the fit keeps fewer of its directions for the transmitter's wave,
// which then follow this bend across the object. Solved regions of fifth-of-a-metre wooden
// boxes a metre apart put it between 0.17 rad, where the nearer box's fit resolved, and 0.19,
// where it did not.
constexpr double kMaxBendBesideEchoRad = 0.18;
// An echo arriving farther than this off the transmitter's direction lies outside every set of
// directions about it.
constexpr double kEchoOutsideSetsRad = 1.2;

// An object in another's forward lobe hears that object's shadow wave, which bends across it as
// a near source's does; beyond this share times bend no 32-wave fit follows both waves. Solved
// regions put it above the shadows of the coupled-objects sample (0.044), which the fit
// follows, and below those of fifth-of-a-metre wooden boxes 1 to 1.75 m apart (0.077 and more),
// which it does not.
constexpr double kMaxShadowShareBend = 0.06;

// What the echo and shadow rules need of one object: its centre, its extents and largest side,
// the magnitude of its reflection at normal incidence and its complex refractive index (none for
// a perfect conductor).
struct IlluminatedObject {
  glm::dvec3 centre;
  glm::dvec3 extent;
  double size = 0.0;
  double reflection = 1.0;
  std::optional<std::complex<double>> index;
};

// The object's permittivity and conductivity as the field sees them at low frequency: a
// dispersive material by its static values, the largest over its axes.
std::pair<float, float> staticMaterial(const FurnitureObject& o) {
  if (!o.volumeMaterial) return {o.epsilon, o.sigma};
  const VolumeMaterial& m = *o.volumeMaterial;
  const glm::vec3 statics = m.epsilon.values + m.susceptibility.values;
  return {std::max({statics.x, statics.y, statics.z}),
          std::max({m.conductivity.values.x, m.conductivity.values.y, m.conductivity.values.z})};
}

IlluminatedObject illuminatedObject(const FurnitureObject& o, const glm::dvec3& centre,
                                    const glm::dvec3& extent, double frequencyGHz) {
  IlluminatedObject out;
  out.centre = centre;
  out.extent = extent;
  out.size = std::max({extent.x, extent.y, extent.z});
  if (o.perfectConductor) return out;
  const auto [epsilon, sigma] = staticMaterial(o);
  out.reflection =
      double(std::abs(fresnelReflection(epsilon, sigma, float(frequencyGHz), 1.0f).te));
  out.index = std::sqrt(std::complex<double>(
      complexPermittivity(epsilon, sigma, float(frequencyGHz))));
  return out;
}

// How much of a wave crossing the object along `along` (unit) it takes away or turns, from 0
// (no material) to 2: |1 - t| for the transmission t = exp(-i k (n - 1) L) over its chord L
// through the centre; 1 for an opaque conductor.
double phaseContrast(const IlluminatedObject& o, const glm::dvec3& along, double k) {
  if (!o.index) return 1.0;
  double chord = std::numeric_limits<double>::infinity();
  for (int a = 0; a < 3; ++a)
    if (std::fabs(along[a]) > 1e-12) chord = std::min(chord, o.extent[a] / std::fabs(along[a]));
  const std::complex<double> i{0.0, 1.0};
  return std::abs(1.0 - std::exp(-i * k * (*o.index - 1.0) * chord));
}

// The shadow wave of `shading` at a hearing object of size `size` at `at`, relative to the
// transmitter's wave there, times the bend of that wave across the hearing object,
// k size^2 / (8 d): the forward wave of a plate of the shading object's size, A / (lambda d),
// weighted by the object's phase contrast and driven by the field at the shading object. Zero
// outside the plate's forward lobe, beyond its first null at sin(theta) = lambda / D off the
// transmitter's direction; within it the solved shadow is as hard to fit off the axis as on it.
double shadowShareBend(const IlluminatedObject& shading, const glm::dvec3& at, double size,
                       const glm::dvec3& tx, double lambda) {
  const glm::dvec3 lit = glm::normalize(shading.centre - tx);
  const double d = glm::length(at - shading.centre);
  const double cosine = glm::dot(lit, (at - shading.centre) / d);
  if (cosine <= 0.0 || std::sqrt(std::max(0.0, 1.0 - cosine * cosine)) >= lambda / shading.size)
    return 0.0;
  const double k = kTwoPi / lambda;
  const double share = phaseContrast(shading, lit, k) * shading.size * shading.size /
                       (lambda * d) * glm::length(at - tx) / glm::length(shading.centre - tx);
  return share * bendTimesDistance(k, size) / d;
}

// Refuses `hearing` in the shadow of `shading` where that shadow is too strong and bends too
// much across it, with the edge of the shading object's forward lobe: the angle off their line
// beyond which the transmitter no longer puts the hearing object in the shadow. Moving the
// objects apart is not offered: solved regions show the shadow's fit error falling far more
// slowly with their distance than its strength does.
void requireOutOfShadow(const IlluminatedObject& shading, const IlluminatedObject& hearing,
                        const glm::dvec3& tx, double lambda) {
  if (shadowShareBend(shading, hearing.centre, hearing.size, tx, lambda) <= kMaxShadowShareBend)
    return;
  const double lobe = std::asin(std::min(1.0, lambda / shading.size)) / kDegreesToRadians;
  throw std::runtime_error(fmt::format(
      "An object stands in the shadow of another, where the waves between them cannot be "
      "fitted. Move the transmitter at least {:.0f} degrees off the objects' line as seen from "
      "the nearer object, or use smaller objects.",
      std::ceil(lobe)));
}

// The echo of `echoing` at `hearing` relative to the transmitter's field there: the return of a
// facing plate of the object's size, |r| A / (lambda d), driven by the field at the echoing
// object, which falls off as 1 / R from the transmitter.
double echoShare(const IlluminatedObject& echoing, const IlluminatedObject& hearing,
                 const glm::dvec3& tx, double lambda) {
  const double d = glm::length(hearing.centre - echoing.centre);
  return echoing.reflection * echoing.size * echoing.size / (lambda * d) *
         glm::length(hearing.centre - tx) / glm::length(echoing.centre - tx);
}

// Refuses an object in another's shadow where that shadow wave is too strong and bends too much
// across it, and a transmitter whose wave bends across an object more than the fit follows
// beside another object's echo, where that echo arrives from behind and is strong enough to
// spoil the fit's tolerance.
void requireFittableEchoes(const std::vector<IlluminatedObject>& objects, const glm::dvec3& tx,
                           double lambda) {
  const double k = kTwoPi / lambda;
  // A shadow spoils the fit wherever the transmitter stands: said first.
  for (const IlluminatedObject& hearing : objects)
    for (const IlluminatedObject& shading : objects)
      if (&shading != &hearing) requireOutOfShadow(shading, hearing, tx, lambda);
  for (const IlluminatedObject& hearing : objects) {
    const glm::dvec3 toward = glm::normalize(hearing.centre - tx);
    const double distance = glm::length(hearing.centre - tx);
    const double nearest = bendTimesDistance(k, hearing.size) / kMaxBendBesideEchoRad;
    if (distance >= nearest) continue;
    for (const IlluminatedObject& echoing : objects) {
      if (&echoing == &hearing) continue;
      const glm::dvec3 arrival = glm::normalize(hearing.centre - echoing.centre);
      const double offDirection = std::acos(std::clamp(glm::dot(toward, arrival), -1.0, 1.0));
      if (offDirection > kEchoOutsideSetsRad &&
          echoShare(echoing, hearing, tx, lambda) > kWavefrontErrorLimit)
        throw std::runtime_error(fmt::format(
            "The transmitter is too close to an object that another object's echo reaches from "
            "behind. Move it at least {:.2f} m from that object's centre, or use smaller objects.",
            nearest));
    }
  }
}

bool touchesArea(const FurnitureObject& object, glm::vec2 low, glm::vec2 high) {
  const FootprintBounds b = bounds(object);
  return b.maxX >= low.x && b.minX <= high.x && b.maxY >= low.y && b.minY <= high.y;
}

VolumeStudySettings objectVolumeSettings(double side, int32_t intervals) {
  VolumeStudySettings s;
  s.resolution = intervals + 1;
  s.span = float(side);
  s.radius = float(2.0 * side / intervals);
  s.currentMoment = 1e-6f;
  s.cpml = true;
  s.smoothInterfaces = true;
  s.extendedAbsorber = false;
  s.fixedAbsorberCells = 0;
  s.boundedPoleSharing = false;
  s.localInterfacePoles = true;
  s.finiteDipoles = false;
  s.dipoleLength = 0.06f;
  s.dipoleWidth = 0.006f;
  s.dipoleGap = 0.006f;
  s.requireResolvedStructures = true;
  s.tensorObjectInterfaces = false;
  s.customCenter = false;
  s.center = {0.0f, 0.0f, 0.0f};
  s.proportions = {1.0f, 1.0f, 1.0f};
  return s;
}

}  // namespace

GuidedSampling guidedDetailSampling(GuideDetail quality) {
  switch (quality) {
    case GuideDetail::balanced:
      return {32, 8};
    case GuideDetail::fineDetail:
      return {48, 12};
    case GuideDetail::quickPreview:
      break;
  }
  return {32, 1};
}

GuidedSampling guidedSampling(const GuidedFieldState& guide, double wavelengthM) {
  const GuidedSampling detail = guidedDetailSampling(guide.quality);
  const double width = double(guide.high.x) - double(guide.low.x);
  // Just under an eighth of a wavelength, so that rounding keeps the slice phase-resolved.
  const double pitch = phaseResolvedSpacing(wavelengthM) * kFinerSpacingFactor;
  if (!(width > 0.0) || !(pitch > 0.0) || !std::isfinite(width / pitch) ||
      !std::isfinite(double(guide.depth) / pitch))
    return detail;
  const auto count = [pitch](double extent, int32_t least) {
    return std::max(double(least), std::ceil(extent / pitch));
  };
  const double side = count(width, detail.side);
  const double layers = detail.layers > 1 ? count(double(guide.depth), detail.layers) : 1.0;
  if (side > double(kMaxSliceSide) || layers > double(kMaxSliceLayers) ||
      side * side * layers > double(kMaxSliceSamples))
    return detail;
  return {int32_t(side), int32_t(layers), true};
}

std::vector<HybridRegion> guidedFieldPreflight(const App& app,
                                               std::vector<VolumeStudySettings>& settings) {
  settings.clear();
  const GuidedFieldState& g = app.guidedField;
  const Project& project = app.document.project;
  if (!g.hasArea) refuse("Draw a study area on the plan first.");
  const double width = double(g.high.x) - double(g.low.x);
  if (!std::isfinite(width) || width < 0.01 || width > 100.0 || !std::isfinite(g.base) ||
      !std::isfinite(g.depth) || !(g.depth > 0.0f))
    refuse("Use an area 0.01 to 100 m wide and a positive height range.");
  if (g.emitter < 0 || g.emitter >= project.emitterCount())
    refuse("Choose an available transmitter.");
  const Source& emitter = project.emitter(g.emitter);
  if (!emitter.enabled) refuse("Enable the selected transmitter before running.");
  if (emitter.halfWaveDipole || emitter.radiationPattern)
    refuse("This solver requires an ideal short dipole. Choose a compatible transmitter in its "
           "antenna settings.");

  const LocalVolumeState& v = app.localVolume;
  if (g.saved) {
    if (v.exchangeStudy.regions.size() < 2 ||
        v.exchangeStudy.regionKeys.size() != v.exchangeStudy.regions.size())
      refuse("Save two to four local regions in the advanced solver, or choose automatic setup.");
    validateExchangeRegions(app.localVolume, app.document, false);
    return v.exchangeStudy.regionKeys;
  }
  if (project.horizontalSurfaces)
    refuse("Automatic isolated-object setup excludes floor/ceiling slabs. Use advanced local "
           "regions for this scene.");

  std::vector<const FurnitureObject*> candidates;
  for (const FurnitureObject& object : project.furniture)
    if (object.fieldEnabled && touchesArea(object, g.low, g.high)) candidates.push_back(&object);
  if (candidates.size() < 2 || candidates.size() > 4)
    refuse("Include 2-4 separate field-enabled objects, or use saved regions.");

  const double lambda = freeSpaceWavelengthM(double(emitter.frequency));
  const int32_t intervals =
      g.cubeIntervals > 0 ? g.cubeIntervals : candidates.size() == 4 ? 112 : 128;
  const glm::dvec3 tx{emitter.pos.x, emitter.pos.y, emitter.height};
  std::vector<HybridRegion> keys;
  std::vector<IlluminatedObject> illuminated;
  for (const FurnitureObject* object : candidates) {
    const FootprintBounds b = bounds(*object);
    const double largest = std::max({double(b.maxX) - double(b.minX),
                                     double(b.maxY) - double(b.minY), double(object->height)});
    const double side = std::ceil(std::max(largest + 3.0 * lambda, 4.0 * lambda) * 1000.0) / 1000.0;
    // Centred on the object where it stands, on the floor or raised on a table or a shelf.
    const double middle = double(object->elevation) + double(object->height) / 2.0;
    const glm::dvec3 centre{double(object->pos.x) + double(object->size.x) / 2.0,
                            double(object->pos.y) + double(object->size.y) / 2.0,
                            std::max(middle, 0.1)};
    const glm::dvec3 low = centre - side / 2.0, high = low + side;
    HybridRegion key = describeLocalRegion(project, low, high);
    if (!key.walls.empty() || key.furniture.size() != 1 || key.furniture[0] != object->id)
      refuse("An object is too close to a wall or another object for automatic setup. Use "
             "separate saved local regions.");
    bool txInside = true;
    for (int a = 0; a < 3; ++a) txInside = txInside && tx[a] >= low[a] && tx[a] <= high[a];
    if (txInside)
      refuse("The transmitter is inside an object study region. Move it outside or use "
             "different regions.");
    for (const HybridRegion& earlier : keys) {
      bool apart = false;
      for (int a = 0; a < 3; ++a) apart = apart || high[a] < earlier.low[a] || low[a] > earlier.high[a];
      if (!apart)
        refuse("Object study regions overlap. Use more widely separated objects or advanced "
               "saved regions.");
    }
    // A lossy object's edges must fit the loss audit: fewer, larger cells across a large one.
    const glm::dvec3 extent{double(b.maxX) - double(b.minX), double(b.maxY) - double(b.minY),
                            double(object->height)};
    int32_t cells = intervals;
    while (lossy(*object) && cells > kMinVolumeResolution &&
           lossEdgeBound(extent, side / cells) > kMaxLossEdges)
      --cells;
    const double cell = side / cells;
    if ((lossy(*object) && lossEdgeBound(extent, cell) > kMaxLossEdges) ||
        (!object->volumeMaterial && !object->perfectConductor &&
         cell > lambda / (12.0 * std::sqrt(std::max(double(object->epsilon), 1.0)))) ||
        energySubdivisions(largest, cell, lambda) > kMaxEnergySubdivisions)
      refuse(kTooLarge);
    requireFittableIllumination(emitter, {centre.x, centre.y, middle}, largest);
    illuminated.push_back(
        illuminatedObject(*object, {centre.x, centre.y, middle}, extent, emitter.frequency));
    keys.push_back(std::move(key));
    settings.push_back(objectVolumeSettings(side, cells));
  }
  requireFittableEchoes(illuminated, tx, lambda);
  return keys;
}

}  // namespace pelk
