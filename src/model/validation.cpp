/*
 * Checks a whole project against its limits, value ranges and cross-references, and throws
 * std::runtime_error at the first rule that is broken. validateProjectRecords runs the checks in a
 * fixed order, which decides the message when several rules are broken. Nothing is corrected or
 * changed along the way. Identifiers must be unique within each of four groups: annotations,
 * receivers, emitters, and walls with openings and furniture. Walls are checked before openings,
 * whose checks divide by the length of the host wall.
 */
#include "model/validation.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "model/plan_math.hpp"
#include "model/antenna_pattern.hpp"

namespace pelk {
namespace {

constexpr float kMinDimensionLengthM = 0.001f;
// In metres, so 0.1 mm; it absorbs the rounding of summed float thicknesses.
constexpr float kLayerSumToleranceM = 1e-4f;
// Used in two units: as a fraction of the wall when the opening's sides are tested, and in metres
// for its top and for the distance to other openings.
constexpr float kOpeningFitTolerance = 1e-4f;
// The text limits count bytes, not characters, so accented letters in UTF-8 use up more than one.
constexpr size_t kMaxNoteTextBytes = 240;
constexpr size_t kMaxReceiverNameBytes = 240;
constexpr size_t kMaxLayerReferenceBytes = 160;
constexpr size_t kMaxWallLayers = 8;

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

bool onPlan(PlanPoint p) {
  return finiteInRange(p.x, -kCoordinateLimitM, kCoordinateLimitM) &&
         finiteInRange(p.y, -kCoordinateLimitM, kCoordinateLimitM);
}

float planDistance(PlanPoint a, PlanPoint b) {
  const PlanPoint d = b - a;
  return std::sqrt(d.x * d.x + d.y * d.y);
}

// Enumerations and counts compare as unsigned, so a negative value fails an upper bound.
bool atMost(int32_t value, uint32_t limit) { return static_cast<uint32_t>(value) <= limit; }

// Inserts the identifier; false when it is empty, too long or already in the set.
bool joinSet(std::unordered_set<std::string>& set, const std::string& id, size_t maxBytes) {
  if (id.empty() || id.size() > maxBytes) return false;
  return set.insert(id).second;
}

bool receiverOrientationValid(const Receiver& r) {
  return finiteInRange(r.azimuth, -180.0f, 180.0f) && finiteInRange(r.elevation, -90.0f, 90.0f) &&
         finiteInRange(r.efficiency, 0.001f, 1.0f) && finiteInRange(r.lossDb, 0.0f, 60.0f);
}

void validateAnnotations(const Project& project) {
  // The limit holds for notes and dimensions separately, so a project may have 1000 of each.
  if (project.notes.size() > static_cast<size_t>(kMaxAnnotations) ||
      project.dimensions.size() > static_cast<size_t>(kMaxAnnotations))
    fail("Too many plan annotations.");
  // Notes and dimensions share this set: a dimension may not reuse the identifier of a note.
  std::unordered_set<std::string> ids;
  for (const PlanNote& note : project.notes) {
    if (!joinSet(ids, note.id, kMaxIdBytes)) fail("Invalid annotation identity.");
    if (!onPlan(note.pos) || note.text.empty() || note.text.size() > kMaxNoteTextBytes)
      fail("Invalid plan note.");
  }
  for (const PlanDimension& dimension : project.dimensions) {
    if (!joinSet(ids, dimension.id, kMaxIdBytes)) fail("Invalid annotation identity.");
    // Written as a negated "at least" so that a distance that is not a number is rejected as well.
    if (!onPlan(dimension.a) || !onPlan(dimension.b) ||
        !(planDistance(dimension.a, dimension.b) >= kMinDimensionLengthM) ||
        !finiteInRange(dimension.offset, -10.0f, 10.0f))
      fail("Invalid dimension.");
  }
}

void validateReceivers(const Project& project) {
  // One less than the limit because the inline slot holds the first receiver: 255 in the list and
  // one inline make 256. The list must be empty when there is no receiver, as the inline slot is
  // then only a placeholder.
  if (project.extraReceivers.size() > static_cast<size_t>(kMaxReceivers - 1) ||
      (!project.hasReceiver && !project.extraReceivers.empty()))
    fail("Invalid receiver list.");
  std::unordered_set<std::string> ids;
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& r = project.receiver(i);
    // The port throws its own message, ahead of the combined one below.
    r.port.validate();
    const bool valid = !r.name.empty() && r.name.size() <= kMaxReceiverNameBytes &&
                       joinSet(ids, r.id, kMaxIdBytes) &&
                       onPlan({r.position.x, r.position.y}) &&
                       finiteInRange(r.position.z, 0.1f, 10.0f) && receiverOrientationValid(r);
    if (!valid) fail("Invalid receiver name, identity, position, or antenna settings.");
  }
}

void validateEmitterList(const Project& project) {
  const int32_t count = project.emitterCount();
  // With no emitters the active index must still be 0, hence the maximum with 1; with three
  // emitters it may be 0 to 2.
  if (project.extraSources.size() > static_cast<size_t>(kMaxEmitters - 1) ||
      project.activeEmitter < 0 || project.activeEmitter >= std::max(1, count) ||
      project.emitterView < EmitterView::activeOnly || project.emitterView > EmitterView::all)
    fail("Invalid emitter list or display mode (maximum eight sources).");
  if (!project.hasEmitter && (!project.extraSources.empty() || project.primarySource.enabled ||
                              project.primarySource.visible))
    fail("An empty emitter list cannot transmit or contain additional sources.");
}

void validateEmitter(const Project& project, const Source& source,
                     std::unordered_set<std::string>& ids) {
  // The reverse is allowed: a pattern may stand without a local region.
  if (source.localRegion && !source.radiationPattern)
    fail("A local radiation region requires its captured pattern");
  if (source.radiationPattern) {
    const double frequency = source.frequency;
    // The tolerance is relative, one millionth of the carrier: at 2.4 GHz the pattern may differ
    // by up to 2.4 kHz. Switching polarised antennas off while an emitter still has a pattern also
    // makes the project invalid.
    if (!project.polarizedAntennas ||
        std::abs(frequency - source.radiationPattern->data.frequencyGHz) > frequency * 1e-6)
      fail("Antenna patterns require polarized paths at the captured carrier");
  }
  // The identifier joins the set inside this chain, so a second emitter with the same one fails
  // here.
  const bool valid = !source.id.empty() && !source.name.empty() &&
                     source.name.size() <= kMaxEmitterNameBytes && ids.insert(source.id).second &&
                     atMost(source.color, 7) && onPlan(source.pos) &&
                     finiteInRange(source.height, 0.1f, 10.0f) &&
                     finiteInRange(source.frequency, 0.7f, 7.0f) &&
                     finiteInRange(source.power, -150.0f, 40.0f);
  if (!valid) fail("Invalid emitter identity or radio settings.");
}

void validateEmitters(const Project& project) {
  const int32_t count = project.emitterCount();
  std::unordered_set<std::string> ids;
  for (int32_t i = 0; i < count; ++i) validateEmitter(project, project.emitter(i), ids);
  // A second pass, so an identity or radio error in a later emitter is reported before a bad
  // orientation in an earlier one.
  for (int32_t i = 0; i < count; ++i) {
    const Source& s = project.emitter(i);
    if (!finiteInRange(s.antennaAzimuth, -180.0f, 180.0f) ||
        !finiteInRange(s.antennaElevation, -90.0f, 90.0f) ||
        !finiteInRange(s.radiationEfficiency, 0.001f, 1.0f) ||
        !finiteInRange(s.feedLossDb, 0.0f, 60.0f))
      fail("Invalid antenna orientation.");
  }
}

void validateSurfaces(const Project& project) {
  // The footprint must have an area: equal minimum and maximum coordinates fail. Material 5, ideal
  // metal, is accepted for floor and ceiling, while walls stop at 4.
  const bool valid = finiteInRange(project.surfaceHeight, 0.2f, 10.0f) &&
                     onPlan(project.surfaceMin) && onPlan(project.surfaceMax) &&
                     project.surfaceMin.x < project.surfaceMax.x &&
                     project.surfaceMin.y < project.surfaceMax.y &&
                     atMost(project.floorMaterial, 5) && atMost(project.ceilingMaterial, 5);
  if (!valid) fail("Invalid floor/ceiling footprint or material.");
}

void validateWaveforms(const Project& project) {
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& s = project.emitter(i);
    if (!finiteInRange(s.fieldPhase, -180.0f, 180.0f) ||
        !finiteInRange(s.fieldPulseCycles, 0.0f, 100.0f) ||
        !finiteInRange(s.lineCurrentAmp, 1e-6f, 100.0f))
      fail("Invalid source waveform");
  }
}

bool directionalPermittivityValid(float value) {
  // Exactly zero is accepted as a special value outside the normal range: 0 and 1 pass, 0.5 does
  // not.
  return value == 0.0f || finiteInRange(value, 1.0f, 20.0f);
}

bool layerValid(const WallLayer& layer) {
  return finiteInRange(layer.thickness, 0.005f, 1.0f) &&
         finiteInRange(layer.epsilon, 1.0f, 20.0f) && finiteInRange(layer.sigma, 0.0f, 1.0f) &&
         layer.reference.size() <= kMaxLayerReferenceBytes &&
         directionalPermittivityValid(layer.epsilonX) &&
         directionalPermittivityValid(layer.epsilonY) &&
         finiteInRange(layer.debyeDelta, 0.0f, 80.0f) &&
         finiteInRange(layer.debyeTauNs, 1e-4f, 100.0f) &&
         finiteInRange(layer.tensorAngle, -180.0f, 180.0f);
}

// Adds the wall's identifier to the set that openings and furniture are checked against later.
void validateWall(const Wall& wall, std::unordered_set<std::string>& ids) {
  if (wall.id.empty() || !ids.insert(wall.id).second) fail("Missing or duplicate entity ID.");
  if (!onPlan(wall.a) || !onPlan(wall.b) || !(planDistance(wall.a, wall.b) >= kMinWallLengthM) ||
      !finiteInRange(wall.thickness, 0.03f, 1.0f) || !finiteInRange(wall.height, 0.2f, 10.0f) ||
      !atMost(wall.material, 4))
    fail("Invalid wall geometry or material.");
  if (wall.assemblyPriority < 1 || wall.assemblyPriority > 100)
    fail("Wall junction priority must be between 1 and 100.");
  if (wall.layers.size() > kMaxWallLayers) fail("At most eight wall layers are supported.");
  float sum = 0.0f;
  for (const WallLayer& layer : wall.layers) {
    if (!layerValid(layer)) fail("Invalid wall layer.");
    sum += layer.thickness;
  }
  // A wall without layers skips this test. Layers of 0.1 m and 0.05 m fit a wall of 0.15 m, but
  // not one of 0.2 m.
  if (!wall.layers.empty() && std::fabs(sum - wall.thickness) > kLayerSumToleranceM)
    fail("Wall layers must sum to wall thickness.");
}

void validateOpening(const Project& project, const Opening& opening,
                     const std::unordered_map<std::string, const Wall*>& wallsById,
                     std::unordered_set<std::string>& ids) {
  if (opening.id.empty() || !ids.insert(opening.id).second)
    fail("Missing or duplicate entity ID.");
  // The host is looked up by identifier, so an opening that names no existing wall is invalid.
  const auto host = wallsById.find(opening.wall);
  if (host == wallsById.end() || !finiteInRange(opening.center, 0.0f, 1.0f) ||
      !finiteInRange(opening.width, 0.1f, 10.0f) || !finiteInRange(opening.bottom, 0.0f, 10.0f) ||
      !finiteInRange(opening.height, 0.1f, 10.0f))
    fail("Invalid opening.");
  const Wall& wall = *host->second;
  const float length = planDistance(wall.a, wall.b);
  // Half the width as a fraction of the wall: 1 m on a 4 m wall gives 0.125, so the centre may lie
  // from 0.125 to 0.875, give or take the tolerance.
  const float half = opening.width / (2.0f * length);
  if (opening.center - half < -kOpeningFitTolerance ||
      opening.center + half > 1.0f + kOpeningFitTolerance ||
      opening.bottom + opening.height > wall.height + kOpeningFitTolerance)
    fail("Opening must fit inside host wall.");
  // Two openings on a wall must have centres at least half their summed widths apart; touching is
  // allowed. Two openings 1 m wide on a 4 m wall pass at 0.25 and 0.5. Heights are not compared,
  // so one opening above another is rejected too. An opening with a repeated identifier is skipped
  // here but fails its own identity check.
  for (const Opening& other : project.openings) {
    if (other.id == opening.id || other.wall != opening.wall) continue;
    if ((opening.width + other.width) * 0.5f - kOpeningFitTolerance >
        length * std::fabs(other.center - opening.center))
      fail("Overlapping or stacked openings are not supported yet.");
  }
}

void validateFurniture(const FurnitureObject& object, std::unordered_set<std::string>& ids) {
  if (object.id.empty() || !ids.insert(object.id).second)
    fail("Missing or duplicate entity ID.");
  // The height is tested before the elevation because it sets the upper bound there: the top may
  // not pass 10 m, so an object 2 m high can be raised by at most 8 m.
  if (!onPlan(object.pos) || !finiteInRange(object.size.x, 0.05f, 20.0f) ||
      !finiteInRange(object.size.y, 0.05f, 20.0f) ||
      !finiteInRange(object.height, 0.05f, 10.0f) ||
      !finiteInRange(object.epsilon, 1.0f, 100.0f) || !finiteInRange(object.sigma, 0.0f, 10.0f) ||
      !finiteInRange(object.elevation, 0.0f, 10.0f - object.height))
    fail("Invalid furniture.");
  if (!finiteInRange(object.yaw, -360.0f, 360.0f))
    fail("Furniture rotation must be between -360 and 360 degrees.");
  if (!atMost(object.appearance, 42)) fail("Choose a furniture appearance from the list.");
  // A volume material is optional, but it excludes the ideal conductor setting, since an object
  // cannot be both.
  if (object.volumeMaterial) {
    object.volumeMaterial->validate();
    if (object.perfectConductor) fail("A tensor dielectric cannot also be ideal metal");
  }
}

void validateElements(const Project& project) {
  if (project.walls.size() > static_cast<size_t>(kMaxWalls) ||
      project.openings.size() > static_cast<size_t>(kMaxOpenings) ||
      project.furniture.size() > static_cast<size_t>(kMaxFurniture))
    fail("Project exceeds prototype entity limits.");
  std::unordered_set<std::string> ids;
  // Holds pointers into the project's wall list, so it may be used only while that list stays
  // unchanged, as it does during this call.
  std::unordered_map<std::string, const Wall*> wallsById;
  for (const Wall& wall : project.walls) {
    validateWall(wall, ids);
    wallsById.emplace(wall.id, &wall);
  }
  for (const Opening& opening : project.openings) validateOpening(project, opening, wallsById, ids);
  for (const FurnitureObject& object : project.furniture) validateFurniture(object, ids);
}

void validateSlots(const Project& project) {
  // Both inline slots are checked whatever hasEmitter and hasReceiver say, so a placeholder needs
  // values within range as well.
  const Source& s = project.primarySource;
  const Receiver& r = project.currentReceiver;
  const bool valid = onPlan(s.pos) && onPlan({r.position.x, r.position.y}) &&
                     finiteInRange(s.height, 0.1f, 10.0f) &&
                     finiteInRange(r.position.z, 0.1f, 10.0f) &&
                     finiteInRange(s.frequency, 0.7f, 7.0f) &&
                     finiteInRange(s.power, -150.0f, 40.0f) &&
                     finiteInRange(project.grid, 0.1f, 2.0f);
  if (!valid) fail("Invalid source, probe, or grid.");
}

}  // namespace

void ImpedancePort::validate() const {
  // Resistances must be positive, as fits a passive load, while reactances may have either sign.
  if (!finiteInRange(antennaResistance, 0.1f, 10000.0f) ||
      !finiteInRange(radioResistance, 0.1f, 10000.0f) ||
      !finiteInRange(antennaReactance, -10000.0f, 10000.0f) ||
      !finiteInRange(radioReactance, -10000.0f, 10000.0f))
    fail("Invalid passive antenna/radio impedance");
}

void validateProjectRecords(const Project& project) {
  validateAnnotations(project);
  validateReceivers(project);
  // Checked directly, without asking hasReceiver, so a placeholder receiver needs a valid port
  // too; the same goes for its orientation below.
  project.currentReceiver.port.validate();
  for (int32_t i = 0; i < project.emitterCount(); ++i) project.emitter(i).port.validate();
  validateEmitterList(project);
  validateEmitters(project);
  if (!receiverOrientationValid(project.currentReceiver)) fail("Invalid receiver orientation.");
  validateSurfaces(project);
  if (project.name.size() > kMaxProjectNameBytes)
    fail("Project name must be at most 120 bytes.");
  validateWaveforms(project);
  validateElements(project);
  validateSlots(project);
}

}  // namespace pelk
