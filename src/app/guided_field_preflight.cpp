// What a guided run will solve: the saved coupled regions, or one cube per field-enabled object
// in the study area with the settings of its local volume. Pure; the window runs it every frame.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/app.hpp"
#include "model/furniture_geometry.hpp"
#include "model/physical_constants.hpp"
#include "studies/building_feedback.hpp"

namespace pelk {
namespace {

[[noreturn]] void refuse(const char* sentence) { throw std::runtime_error(sentence); }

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

GuidedSampling guidedSampling(int32_t quality) {
  switch (quality) {
    case 1: return {32, 8};
    case 2: return {48, 12};
    default: return {32, 1};
  }
}

std::vector<HybridRegion> App::guidedFieldPreflight(
    std::vector<VolumeStudySettings>& settings) const {
  settings.clear();
  const GuidedFieldState& g = guidedField;
  const Project& project = document.project;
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

  const LocalVolumeState& v = localVolume;
  if (g.saved) {
    if (v.exchangeRegions.size() < 2 || v.exchangeRegionKeys.size() != v.exchangeRegions.size())
      refuse("Save two to four local regions in the advanced solver, or choose automatic setup.");
    validateExchangeRegions(false);
    return v.exchangeRegionKeys;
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
  for (const FurnitureObject* object : candidates) {
    const FootprintBounds b = bounds(*object);
    const double largest = std::max({double(b.maxX) - double(b.minX),
                                     double(b.maxY) - double(b.minY), double(object->height)});
    const double side = std::ceil(std::max(largest + 3.0 * lambda, 4.0 * lambda) * 1000.0) / 1000.0;
    const glm::dvec3 centre{double(object->pos.x) + double(object->size.x) / 2.0,
                            double(object->pos.y) + double(object->size.y) / 2.0,
                            std::max(double(object->height) / 2.0, 0.1)};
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
    if (!object->volumeMaterial && !object->perfectConductor &&
        side / intervals > lambda / (12.0 * std::sqrt(std::max(double(object->epsilon), 1.0))))
      refuse("The objects are too large for this frequency and the available grid budget. Use a "
             "smaller local study in advanced controls.");
    keys.push_back(std::move(key));
    settings.push_back(objectVolumeSettings(side, intervals));
  }
  return keys;
}

}  // namespace pelk
