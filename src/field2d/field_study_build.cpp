/*
 * Turns a project, a rectangle and settings into the grid, time step, materials and sources of a
 * 2D field run. The rectangle comes from fieldStudyRegion; buildFieldStudy hands it to
 * assessFieldStudy, which refuses invalid input, sizes the grid and records whether it is fine
 * enough, and then adds the rasterised materials, the sources and the absorber. An under-resolved
 * grid does not throw here: it leaves a flag false and the source list empty.
 * refineFieldResolution runs the same assessment to find a cell count, so a caller refines first
 * and builds with the returned settings.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "field2d/absorbing_layers.hpp"
#include "field2d/field_study.hpp"
#include "field2d/thin_structures.hpp"
#include "materials/material_raster.hpp"
#include "model/physical_constants.hpp"
#include "model/validation.hpp"

namespace pelk {
namespace {

constexpr float kCourantNumber = 0.42f;
constexpr float kCellsPerWavelength = 12.0f;
constexpr float kMinimumDensestPermittivity = 6.3f;  // glass, the densest catalogue material
constexpr double kResolutionCap = 1000000.0;
constexpr double kThinStructureStart = 32.0;
constexpr float kExtendedAbsorberCells = 24.0f;
constexpr double kConductorFraction = 0.5;
constexpr float kTensorCouplingFloor = 1e-7f;

bool inRange(float v, float low, float high) { return std::isfinite(v) && v >= low && v <= high; }

// Whether emitter i radiates in the field.
bool radiates(const Project& project, const FieldSettings& settings, int32_t i) {
  return project.emitter(i).enabled && (!settings.selectedOnly || i == project.activeEmitter);
}

// The pulse length in carrier cycles of an emitter (0: continuous). Its own count, when positive,
// overrides the setting; a negative own count is refused rather than taken as continuous.
float emitterCycles(const Source& source, const FieldSettings& settings) {
  const float own = source.fieldPulseCycles;
  if (!std::isfinite(own) || own < 0.0f) {
    throw std::invalid_argument("Invalid pulse duration for sampling assessment");
  }
  const float cycles = own > 0.0f ? own : settings.pulseCycles;
  if (!std::isfinite(cycles) || cycles < 0.0f) {
    throw std::invalid_argument("Invalid pulse duration for sampling assessment");
  }
  return cycles;
}

// Permittivity that sets the shortest wavelength in the plan. A wall layer counts with its Debye
// step added to the largest of its three values: 3, 4 and 3 with a step of 2 give 6, which the
// floor still raises to 6.3. Perfect conductors are left out because no wave travels inside them.
float densestPermittivity(const Project& project) {
  float densest = kMinimumDensestPermittivity;
  for (const Wall& wall : project.walls) {
    for (const WallLayer& layer : wall.layers) {
      densest = std::max(
          densest, layer.debyeDelta + std::max({layer.epsilon, layer.epsilonX, layer.epsilonY}));
    }
  }
  for (const FurnitureObject& object : project.furniture) {
    if (object.fieldEnabled && !object.perfectConductor)
      densest = std::max(densest, object.epsilon);
  }
  return densest;
}

}  // namespace

// With physicalFrequency or localStudy the plan rectangle is ignored, and a square of side
// physicalSpan around the receiver or the active emitter takes its place. A margin is then added
// on all four sides.
FieldRegion fieldStudyRegion(const Project& project, glm::vec2 planMin, glm::vec2 planMax,
                             const FieldSettings& settings) {
  FieldRegion region{planMin, planMax};
  if (settings.physicalFrequency || settings.localStudy) {
    const glm::vec2 centre = settings.studyAtReceiver ? glm::vec2(project.currentReceiver.position)
                                                      : project.emitter(project.activeEmitter).pos;
    const float half = settings.physicalSpan / 2.0f;
    region = {centre - half, centre + half};
  }
  const float extent = std::max(region.max.x - region.min.x, region.max.y - region.min.y);
  float margin = settings.electromagnetic ? std::max(0.2f * extent, 2.0f) : 0.08f * extent;
  if (settings.physicalFrequency) {
    // Two wavelengths of the first emitter's carrier.
    margin = std::max(0.59958494f / project.emitter(0).frequency, 0.1f);
  } else if (settings.electromagnetic) {
    // The absorber takes the fraction p of the padded side. For a square region this margin covers
    // it and leaves 1% of the extent free: with p = 0.3 and 10 m, the margin is 7.75 m, the side
    // 25.5 m and the absorber 7.65 m.
    const float p = settings.pmlFraction;
    margin = std::max(margin, extent * (p + 0.01f) / (1.0f - 2.0f * p));
  }
  region.min -= margin;
  region.max += margin;
  return region;
}

FieldStudy assessFieldStudy(const Project& project, glm::vec2 regionMin, glm::vec2 regionMax,
                            const FieldSettings& settings) {
  const float width = regionMax.x - regionMin.x, height = regionMax.y - regionMin.y;
  const int32_t n = settings.resolution;
  const bool finiteRegion = std::isfinite(regionMin.x) && std::isfinite(regionMin.y) &&
                            std::isfinite(regionMax.x) && std::isfinite(regionMax.y) &&
                            std::isfinite(width) && std::isfinite(height);
  // Width and height are tested as well as the corners, since the difference of two finite floats
  // can overflow.
  if (!finiteRegion || n < kMinFieldCells || n > kMaxFieldCells ||
      !std::isfinite(settings.wavelength) || !(settings.wavelength > 0.0f) ||
      !(regionMax.x > regionMin.x) || !(regionMax.y > regionMin.y)) {
    throw std::runtime_error("Invalid scalar field grid");
  }
  if (!inRange(settings.sourceRadius, 0.005f, 2.0f) ||
      !inRange(settings.pulseCycles, 0.0f, 100.0f)) {
    throw std::runtime_error("Invalid source radius or pulse duration");
  }
  if (!inRange(settings.pmlFraction, 0.04f, 0.3f) || !inRange(settings.physicalSpan, 0.1f, 10.0f)) {
    throw std::runtime_error("Invalid boundary or study extent");
  }
  if (settings.calibratedLine && (!settings.electromagnetic || settings.transverseElectric)) {
    throw std::runtime_error(
        "Electric line-current calibration requires TMz electromagnetic mode.");
  }
  // The fraction has to span 24 cells: at 0.12, 199 cells give 23.88 and are refused.
  if (settings.electromagnetic && settings.convolutionPml && settings.extendedCpml &&
      float(n) * settings.pmlFraction < kExtendedAbsorberCells) {
    throw std::runtime_error("Extended 2D absorber requires at least 24 cells per side.");
  }

  FieldStudy study;
  study.cells = n;
  study.transverseElectric = settings.transverseElectric;
  study.convolutionPml = settings.convolutionPml;
  study.pmlFraction = settings.pmlFraction;
  study.calibratedLine = settings.calibratedLine;
  study.regionMin = regionMin;
  study.regionMax = regionMax;
  study.dx = width / float(n);
  study.dy = height / float(n);
  // The shorter cell side limits the step. A Courant number of 0.42 stays below the 2D stability
  // limit of about 0.71 at vacuum speed; cells of 0.01 m give about 0.014 ns.
  study.dt = std::min(study.dx, study.dy) * kCourantNumber / kSpeedOfLightMPerNsF;
  study.sourceScale = settings.calibratedLine ? kLineCurrentSourceScale : kScalarSourceScale;

  const float index = std::sqrt(densestPermittivity(project));
  const float f0 = project.emitter(0).frequency;
  // Starting from 1 and f0 keeps emitter 0 as the reference even when it does not radiate.
  float ratioMax = 1.0f, frequencyMax = f0;
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    if (!radiates(project, settings, i)) continue;
    const Source& source = project.emitter(i);
    const float cycles = emitterCycles(source, settings);
    // A shorter pulse has a wider spectrum, so the highest frequency to resolve rises: 8 cycles
    // give 1.5 times the carrier.
    const float bandwidth = cycles == 0.0f ? 1.0f : 1.0f + 4.0f / cycles;
    if (!std::isfinite(bandwidth)) {
      throw std::invalid_argument("Pulse bandwidth exceeds numeric range");
    }
    if (cycles > 0.0f) study.pulsed = true;
    const float ratio = settings.independentFrequencies ? source.frequency / f0 : 1.0f;
    ratioMax = std::max(ratioMax, bandwidth * ratio);
    frequencyMax = std::max(frequencyMax, bandwidth * source.frequency);
  }

  if (!settings.physicalFrequency) {
    // The shortest vacuum wavelength that twelve cells per wavelength resolve in the densest
    // material.
    const float shortest = std::max(study.dx, study.dy) * kCellsPerWavelength * index * ratioMax;
    if (shortest > float(kResolutionCap)) {
      study.bandwidthResolved = false;
      study.bandwidthCells = int32_t(kResolutionCap);
    }
    // In this branch the grid is fixed and the wave is stretched to fit it: cells of 0.05 m, index
    // 2.51 and a continuous source give about 1.5 m, and a shorter requested wavelength is raised
    // to that.
    study.wavelength = std::max(std::min(shortest, float(kResolutionCap)), settings.wavelength);
  } else {
    // Here the wavelength is physical and the cell count has to follow: a 3 m side at 2.4 GHz with
    // index 2.51 and a continuous source needs 724 cells.
    study.wavelength = freeSpaceWavelengthM(f0);
    const double required =
        std::ceil(double(std::max(width, height)) * kCellsPerWavelength * double(index) *
                  double(frequencyMax) / double(kSpeedOfLightMPerNsF));
    study.bandwidthCells = int32_t(std::min(required, kResolutionCap));
    study.bandwidthResolved = double(n) >= required;
  }

  const ThinStructureGrid grid{n, regionMin, regionMax, study.dx, study.dy};
  const double thin = thinStructureRequirement(project, grid, kThinStructureStart);
  study.thinCells = int32_t(std::min(thin, kResolutionCap));
  // A coarse grid fails here only if the settings ask for it; thinCells reports the need either
  // way.
  study.thinResolved = !(settings.requireResolvedStructures && n < study.thinCells);
  return study;
}

// Assessment comes first because the raster, the loss per step and the source positions use its
// cell size and time step.
FieldStudy buildFieldStudy(const Project& project, glm::vec2 regionMin, glm::vec2 regionMax,
                           const FieldSettings& settings) {
  FieldStudy study = assessFieldStudy(project, regionMin, regionMax, settings);
  const int32_t n = study.cells;
  const bool smooth =
      settings.smoothInterfaces && settings.electromagnetic && settings.transverseElectric;
  const MaterialRaster raster =
      rasterizeSquareMaterials(project, regionMin, study.dx, study.dy, n, smooth, kMaxFieldPoles);
  study.interfaceCells = raster.interfaceCells;
  study.fallbackCells = raster.averagedCells;
  study.debyePoles = raster.relaxationCount;
  for (int32_t l = 0; l < kMaxFieldPoles; ++l) study.debyeTau[l] = raster.relaxationTimes[l];
  if (study.debyePoles > 0 && !settings.electromagnetic) {
    throw std::runtime_error("Dispersive materials require the electromagnetic solver.");
  }

  const size_t cells = size_t(n) * size_t(n);
  study.scalarCoefficients.resize(cells);
  study.electricCoefficients.resize(cells);
  study.permittivity.resize(cells);
  study.debyeStrength.resize(cells);
  const double dt = study.dt;
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      const size_t k = size_t(j) * n + i;
      // Values below 1 would let waves outrun the vacuum speed that the time step was chosen for.
      const double exx = std::max(raster.tensorXX[k], 1.0);
      const double eyy = std::max(raster.tensorYY[k], 1.0);
      const double epsilon = std::max(raster.epsilon[k], 1.0);
      const double s = std::max(raster.sigma[k], 0.0) * kInverseEpsilon0PerNs;
      // Scalar runs carry their absorber as extra loss, set by the distance in cells to the
      // nearest edge: cell (10, 40) of 64 has min(10, 40, 53, 23) = 10. Electromagnetic runs add
      // none here.
      const double absorber =
          settings.electromagnetic
              ? 0.0
              : scalarAbsorberLoss(std::min({i, j, n - 1 - i, n - 1 - j}), n);
      study.permittivity[k] = {float(exx), float(raster.tensorXY[k]), float(eyy), float(s * dt)};
      study.electricCoefficients[k] = {float(1.0 / exx), float(s * dt / exx), float(1.0 / eyy),
                                       float(s * dt / eyy)};
      // The inverse permittivity of an ordinary cell is positive, so -1 can mark a conductor
      // without clashing.
      study.scalarCoefficients[k] = {
          raster.conductor[k] >= kConductorFraction ? -1.0f : float(1.0 / epsilon),
          float(s * dt / epsilon + absorber)};
      const auto& weights = raster.debyeWeights[k];
      study.debyeStrength[k] = {weights[0], weights[1], weights[2], weights[3]};
      if (study.transverseElectric && std::fabs(study.permittivity[k].y) > kTensorCouplingFloor) {
        study.tensorCoupling = true;
      }
    }
  }

  if (study.bandwidthResolved && study.thinResolved) {
    const float f0 = project.emitter(0).frequency;
    const bool ownFrequencies = settings.independentFrequencies || settings.physicalFrequency;
    for (int32_t i = 0; i < project.emitterCount(); ++i) {
      if (!radiates(project, settings, i)) continue;
      const Source& source = project.emitter(i);
      // Power is in decibels relative to 20: 20 gives amplitude 1 and 0 gives 0.1.
      const float amplitude = settings.calibratedLine
                                  ? source.lineCurrentAmp
                                  : std::pow(10.0f, (source.power - 20.0f) / 20.0f);
      float phase = source.fieldPhase * kDegreesToRadiansF;
      if (settings.alternatePhase && i % 2 == 1) phase += kPiF;
      // Subtracting 0.5 puts whole numbers at cell centres: a source at the centre of cell 3 gets
      // x = 3.
      study.sources.push_back({(source.pos.x - regionMin.x) / study.dx - 0.5f,
                               (source.pos.y - regionMin.y) / study.dy - 0.5f, amplitude, phase});
      study.sourceShapes.push_back(
          {study.dx / settings.sourceRadius, study.dy / settings.sourceRadius,
           ownFrequencies ? source.frequency / f0 : 1.0f, emitterCycles(source, settings)});
      // The weights of a source add up to its amplitude.
      const int32_t m = int32_t(study.sources.size()) - 1;
      // The source and its shape have to be stored first, because the sum looks the source up by
      // m, its place in the list, which falls behind i once an emitter is skipped.
      const double sum = sourceWeightSum(study, m);
      // An amplitude of 2 over a sum of 50 is stored as 0.04. A vanishing sum silences the source
      // instead of dividing by almost zero.
      study.sources[m].z = sum > 1e-20 ? float(double(amplitude) / sum) : 0.0f;
    }
  }

  if (study.convolutionPml) {
    // extendedCpml counts only together with electromagnetic, the case for which the 24-cell
    // minimum was checked.
    const bool extended = settings.electromagnetic && settings.extendedCpml;
    study.cpml =
        extended ? cpmlProfile(study, 1.0f, 0.0f, 8.0f) : cpmlProfile(study, 4.0f, 0.05f, 1.5f);
  }
  return study;
}

// Assesses the grid at the current resolution and raises the cell count to the thin-structure
// need, never lowering it. The wavelength stretched for the coarse grid is carried over, because a
// finer grid on its own could settle on a shorter one.
FieldSettings refineFieldResolution(const Project& project, glm::vec2 planMin, glm::vec2 planMax,
                                    const FieldSettings& settings) {
  validateProjectRecords(project);
  const FieldRegion region = fieldStudyRegion(project, planMin, planMax, settings);
  const FieldStudy study = assessFieldStudy(project, region.min, region.max, settings);
  const int32_t n = std::max(settings.resolution, study.thinCells);
  if (n > kMaxFieldCells) {
    throw std::runtime_error(fmt::format(
        "Thin structures require {} cells per side, beyond the 1024-cell 2D limit. Choose a "
        "smaller study explicitly.",
        n));
  }
  FieldSettings refined = settings;
  refined.resolution = n;
  refined.requireResolvedStructures = true;
  // Keeps the physical size of the waves after refinement.
  if (!settings.physicalFrequency) refined.wavelength = study.wavelength;
  return refined;
}

}  // namespace pelk
