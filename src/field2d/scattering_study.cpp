/*
 * Measures what a wall or a whole scene does to a continuous wave by comparing two runs with the
 * same emitters, one with the structures and one without. prepareScatteringProjects builds both
 * projects and the measured wall, which prepareScatteringContour then needs to place the closed
 * contour, set the run time and create the monitors. While a run steps, takeScatteringSample
 * decides whether a time belongs to the early or the late window and addScatteringSample feeds the
 * monitor of that run and window. finishScattering needs the samples of both runs: it fits
 * amplitudes, derives fluxes and judges by the change between the windows whether the field has
 * settled.
 */
#include "field2d/scattering_study.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "model/furniture_geometry.hpp"
#include "model/physical_constants.hpp"

namespace pelk {
namespace {

constexpr float kPlanClearanceM = 2.0f;
constexpr float kEnvelopeHeightM = 2.7f;
constexpr float kCoherentSideM = 1.0f;  // beyond the contour, for the emitter-side point
constexpr double kSameCarrierGHz = 1e-6;
constexpr double kGaussianSupportRadii = 4.242640687119285;  // sqrt(18)
constexpr int32_t kAbsorberClearanceCells = 3;
constexpr int32_t kStructureClearanceCells = 2;
constexpr int32_t kMinMonitorSamples = 16;
constexpr double kSamplesPerPeriod = 32.0;
constexpr double kDebyeSettlingTimes = 10.0;
// Lower bound of the divisor in scatteringWindowDrift, so that a measurement without flux does not
// divide by zero.
constexpr double kSilentFlux = 1e-20;

float sliceHeight(const Project& p) { return p.currentReceiver.position.z; }

void widen(glm::vec2& low, glm::vec2& high, glm::vec2 p, float by) {
  low = glm::min(low, p - by);
  high = glm::max(high, p + by);
}

// The measured wall standing for every structure at the slice: a wall over their bounding box.
Wall envelopeWall(const Project& project, float h) {
  // The bounds start inside out, so the first structure replaces them; with none at the slice, low
  // stays above high and the check below throws.
  glm::vec2 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
  for (const Wall& w : project.walls) {
    if (w.height < h) continue;
    // Half the thickness is added along both axes whatever the wall's direction. A wall from (0,
    // 0) to (4, 0) that is 0.2 thick gives x from -0.1 to 4.1 and y from -0.1 to 0.1.
    low = glm::min(low, glm::min(glm::vec2(w.a), glm::vec2(w.b)) - w.thickness / 2.0f);
    high = glm::max(high, glm::max(glm::vec2(w.a), glm::vec2(w.b)) + w.thickness / 2.0f);
  }
  for (const FurnitureObject& f : project.furniture) {
    if (!f.fieldEnabled || h < f.elevation || h > f.elevation + f.height) continue;
    const FootprintBounds b = bounds(f);
    low = glm::min(low, glm::vec2(b.minX, b.minY));
    high = glm::max(high, glm::vec2(b.maxX, b.maxY));
  }
  if (!(low.x < high.x) || !(low.y < high.y))
    throw std::runtime_error("Add structures at the field slice for a scene measurement.");
  // The envelope runs along x through the middle of the box, and its thickness is the box's whole
  // extent in y. The plan rectangle in prepareScatteringProjects relies on this orientation.
  Wall envelope;
  envelope.id = kEnvelopeWallId;
  const float cy = (low.y + high.y) / 2.0f;
  envelope.a = {low.x, cy};
  envelope.b = {high.x, cy};
  envelope.thickness = high.y - low.y;
  envelope.height = kEnvelopeHeightM;
  return envelope;
}

std::vector<Source> enabledEmitters(const Project& project) {
  std::vector<Source> emitters;
  if (!project.hasEmitter) return emitters;
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    if (project.emitter(i).enabled) emitters.push_back(project.emitter(i));
  }
  return emitters;
}

// Air: no structure raster value in the cell.
bool structureCell(const FieldStudy& s, size_t k) {
  const glm::vec4 d = s.debyeStrength.empty() ? glm::vec4(0.0f) : s.debyeStrength[k];
  // The comparisons are exact: a cell counts as air only when it holds precisely the values 1 and
  // 0 tested here, so the slightest deviation marks a structure.
  return s.scalarCoefficients[k] != glm::vec2(1.0f, 0.0f) || s.electricCoefficients[k].x != 1.0f ||
         s.electricCoefficients[k].z != 1.0f || d != glm::vec4(0.0f);
}

// The largest signed distance of a point outside the contour's sides.
double outsideDistance(const std::vector<ContourSample>& contour, glm::vec2 p) {
  // Inside the box the distance to each side is negative, and so is the largest. Off a corner the
  // result is the larger of the two side distances, not the straight line: 3 and 4 give 4, not 5,
  // which errs towards refusing an emitter.
  double largest = -std::numeric_limits<double>::infinity();
  for (const ContourSample& s : contour)
    largest = std::max(largest, double(glm::dot(p - glm::vec2(s.x, s.y), glm::vec2(s.nx, s.ny))));
  return largest;
}

void requireStructuresInside(const FieldScatteringState& state, const FieldStudy& s) {
  const float clearance = float(kStructureClearanceCells) * std::max(s.dx, s.dy);
  // One sample of each side carries its plane.
  std::vector<const ContourSample*> sides;
  for (int32_t face = 0; face < 4; ++face) {
    const auto it = std::find_if(state.contour.begin(), state.contour.end(),
                                 [&](const ContourSample& c) { return c.face == face; });
    if (it != state.contour.end()) sides.push_back(&*it);
  }
  const int32_t n = s.cells;
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      const size_t k = size_t(j) * size_t(n) + size_t(i);
      if (!structureCell(s, k)) continue;
      const glm::vec2 c = s.regionMin + glm::vec2((float(i) + 0.5f) * s.dx, (float(j) + 0.5f) * s.dy);
      for (const ContourSample* side : sides) {
        // The product is negative inside a side, so each cell centre must lie at least the
        // clearance behind all of them. With cells of 0.01 the clearance is 0.02: a centre 0.015
        // inside gives -0.015 and is refused, as is a structure beyond the surface.
        if (glm::dot(c - glm::vec2(side->x, side->y), glm::vec2(side->nx, side->ny)) > -clearance)
          throw std::runtime_error(
              "A structure approaches the measurement surface; refine the grid or separate the "
              "junction geometry.");
      }
    }
  }
}

// Re[X exp(+i w t)] equals Re[conj(X) exp(-i w t)], so conjugating each component changes the time
// convention and leaves the signal as it was.
std::vector<ContourPhasor> conjugated(const std::vector<ContourPhasor>& phasors) {
  std::vector<ContourPhasor> out;
  out.reserve(phasors.size());
  for (const ContourPhasor& p : phasors) out.push_back({std::conj(p.z), std::conj(p.x), std::conj(p.y)});
  return out;
}

}  // namespace

// Reads wholeScene and allEmitters from the state, so they must be set before the call. Everything
// is built in locals and stored at the end, so a refused project leaves the state unchanged.
void prepareScatteringProjects(FieldScatteringState& state, const Project& project,
                               int32_t selectedWall, const FieldSettings& view) {
  const bool wholeScene = state.wholeScene;
  if (!wholeScene && (selectedWall < 0 || size_t(selectedWall) >= project.walls.size()))
    throw std::runtime_error("Select a wall to measure.");
  // Without an emitter the inline slot is only a placeholder that must not radiate.
  if (!project.hasEmitter) throw std::runtime_error("Enable an emitter for the measurement.");
  Project structure;
  structure.primarySource = project.selectedEmitter();
  // The selected emitter radiates here even when it is switched off in the project; with
  // allEmitters the enabled ones replace it below.
  structure.primarySource.enabled = true;
  structure.currentReceiver = project.currentReceiver;
  if (state.allEmitters) {
    const std::vector<Source> emitters = enabledEmitters(project);
    if (emitters.empty()) throw std::runtime_error("Enable an emitter for the measurement.");
    for (const Source& e : emitters) {
      // Each emitter is compared with the first one, because the monitors fit a single carrier and
      // the sources of one run must share it.
      if (e.fieldPulseCycles > 0.0f ||
          std::abs(double(e.frequency) - double(emitters.front().frequency)) > kSameCarrierGHz)
        throw std::runtime_error("Use continuous emitters at the same carrier for coherent scattering.");
    }
    structure.primarySource = emitters.front();
    structure.extraSources.assign(emitters.begin() + 1, emitters.end());
  }
  if (structure.primarySource.fieldPulseCycles > 0.0f || view.pulseCycles > 0.0f)
    throw std::runtime_error("Scattering measurement requires a continuous source.");

  const float h = sliceHeight(structure);
  Wall measured;
  if (wholeScene) {
    structure.walls = project.walls;
    structure.openings = project.openings;
    structure.furniture = project.furniture;
    measured = envelopeWall(project, h);
  } else {
    measured = project.walls[size_t(selectedWall)];
    structure.walls = {measured};
    for (const Opening& o : project.openings) {
      if (o.wall == measured.id) structure.openings.push_back(o);
    }
    if (h > measured.height) throw std::runtime_error("Selected wall is below the field slice.");
  }

  // Takes the same emitters and receiver but none of the walls, openings or furniture, so the
  // difference between the two runs is the scattered field.
  Project reference;
  reference.primarySource = structure.primarySource;
  reference.extraSources = structure.extraSources;
  reference.currentReceiver = structure.currentReceiver;

  FieldSettings settings = view;
  settings.electromagnetic = true;
  settings.selectedOnly = settings.alternatePhase = settings.independentFrequencies = false;

  glm::vec2 low = glm::min(glm::min(glm::vec2(measured.a), glm::vec2(measured.b)),
                           glm::vec2(structure.primarySource.pos));
  glm::vec2 high = glm::max(glm::max(glm::vec2(measured.a), glm::vec2(measured.b)),
                            glm::vec2(structure.primarySource.pos));
  low -= kPlanClearanceM;
  high += kPlanClearanceM;
  // The ends of the envelope's centre line say nothing of its depth. For a box 6 m deep centred on
  // y = 3 they alone would give y from 1 to 5; the reach of 3 + 2 m makes it -2 to 8.
  if (wholeScene) {
    const float cy = measured.a.y;
    const float reach = measured.thickness / 2.0f + kPlanClearanceM;
    low.y = std::min(low.y, cy - reach);
    high.y = std::max(high.y, cy + reach);
  }
  for (const Source& e : structure.extraSources) widen(low, high, e.pos, kPlanClearanceM);

  // Moved only now, after the reference, the bounds and the extra sources have been read from it.
  state.structureProject = std::move(structure);
  state.referenceProject = std::move(reference);
  state.settings = settings;
  state.planMin = low;
  state.planMax = high;
  state.measuredWall = measured;
}

// Call after prepareScatteringProjects, since it dereferences measuredWall and reads the emitters
// of structureProject. The study's wavelength replaces the one in the settings, so later steps use
// the value that was simulated.
void prepareScatteringContour(FieldScatteringState& state, const FieldStudy& study,
                              int32_t settlingPeriods) {
  study.requireResolved();
  if (!study.bandwidthResolved)
    throw std::runtime_error("Scattering study is under-resolved at this physical frequency.");
  const double lambda = study.wavelength;
  state.settings.wavelength = study.wavelength;
  state.period = lambda / kSpeedOfLightMPerNs;
  const double T = state.period;
  const float cell = std::max(study.dx, study.dy);
  // With a wavelength of 0.12 and cells of 0.004 the margin is the larger of 0.015 and 0.012, and
  // the spacing asked for is 0.003, less than a cell.
  const double margin = std::max(lambda / 8.0, 3.0 * double(cell));
  const double spacing = 0.75 * double(std::min(study.dx, study.dy));

  const Wall& wall = *state.measuredWall;
  glm::vec2 emitterSide = state.structureProject.primarySource.pos;
  // Several emitters may stand on different sides, so none of them can define the entrance face. A
  // point off the wall's middle, to the left of the direction a to b and 1 m beyond the contour's
  // margin, does so instead.
  if (state.allEmitters) {
    const glm::vec2 u = glm::normalize(glm::vec2(wall.b) - glm::vec2(wall.a));
    const glm::vec2 middle = (glm::vec2(wall.a) + glm::vec2(wall.b)) * 0.5f;
    emitterSide = middle + glm::vec2(-u.y, u.x) *
                               float(double(wall.thickness) / 2.0 + margin + kCoherentSideM);
  }
  state.contour = wallMeasurementContour(wall, emitterSide, margin, spacing);

  const Project& p = state.structureProject;
  // The whole footprint of a source must stay outside the box, not only its centre. A source
  // radius of 0.05 with cells of 0.004 needs a distance of more than about 0.22.
  const double support = kGaussianSupportRadii * state.settings.sourceRadius + 2.0 * cell;
  for (int32_t i = 0; i < p.emitterCount(); ++i) {
    if (outsideDistance(state.contour, p.emitter(i).pos) <= support)
      throw std::runtime_error("Move every emitter and its source radius outside the measurement box.");
  }
  if (state.wholeScene) requireStructuresInside(state, study);

  // The absorber's depth in cells is rounded up before the clearance is added: 400 cells at a
  // fraction of 0.125 give 50 + 3 = 53 cells on each side.
  const int32_t absorber = int32_t(std::ceil(float(study.cells) * study.pmlFraction)) +
                           kAbsorberClearanceCells;
  const glm::vec2 inner = glm::vec2(float(absorber) * study.dx, float(absorber) * study.dy);
  state.samplePoints.clear();
  for (const ContourSample& s : state.contour) {
    if (s.x < study.regionMin.x + inner.x || s.x > study.regionMax.x - inner.x ||
        s.y < study.regionMin.y + inner.y || s.y > study.regionMax.y - inner.y)
      throw std::runtime_error("Measurement box intersects the absorber; enlarge the study region.");
    // Kept in the contour's order, so that entry i of both lists is the same place.
    state.samplePoints.push_back({s.x, s.y});
  }

  state.runTime =
      (double(std::clamp(settlingPeriods, kMinSettlingPeriods, kMaxSettlingPeriods)) + kSampledPeriods) * T;
  // Slowly relaxing materials can lengthen the run but never shorten it: a tau of 2 ns asks for at
  // least 20 ns before the sampled periods begin.
  for (const float tau : study.debyeTau)
    state.runTime = std::max(state.runTime, kDebyeSettlingTimes * double(tau) + kSampledPeriods * T);

  const size_t n = state.contour.size();
  for (std::vector<ContourPhasor>& set : state.phasors) set.assign(n, ContourPhasor{});
  // One monitor per run and window, fitting the single carrier 1 / T, which is in GHz because T is
  // in ns.
  for (std::optional<ContourMonitor>& monitor : state.monitors) monitor.emplace(n, 1.0 / T);
  state.fluxSegments.clear();
  for (const ContourSample& s : state.contour)
    state.fluxSegments.push_back({s.x, s.y, s.nx, s.ny, float(s.weight), 0.0f, float(s.face), 0.0f});
}

std::optional<int32_t> takeScatteringSample(FieldScatteringState& state, double timeNs) {
  const double T = state.period;
  std::optional<int32_t> window;
  // The late window is the last four periods. It is tested first because its times also meet the
  // condition of the early window, which ends where it begins.
  if (timeNs >= state.runTime - 4.0 * T) {
    window = 1;
  } else if (timeNs >= state.runTime - kSampledPeriods * T) {
    window = 0;
  }
  // Samples are at least T / 32 apart, counted from the last accepted one in either window.
  // Accepting a time moves that mark, so a returned window should be followed by
  // addScatteringSample or the sample is lost.
  if (!window || timeNs - state.lastSampleTime < T / kSamplesPerPeriod) return std::nullopt;
  state.lastSampleTime = timeNs;
  return window;
}

void addScatteringSample(FieldScatteringState& state, int32_t window, double timeNs, float dt,
                         const std::vector<glm::vec4>& gathered) {
  const size_t set = scatteringSet(state.runIndex, window);
  // The second time is half a step earlier, for the field components that a leapfrog step holds at
  // half steps; one shared time would shift their phase.
  state.monitors[set]->addSamples(timeNs, timeNs - double(dt) / 2.0, gathered);
  state.sampleCounts[set] += 1;
}

// Needs the fluxes of both windows. Wall ratios are already normalized, so their differences count
// as they are, while flux budgets are divided by the late flux: an extinction going from 3.96 to 4
// with a smaller scattered flux gives 0.01. The choice must match finishScattering, which fills
// wallRatios only without allEmitters.
double scatteringWindowDrift(const FieldScatteringState& s) {
  if (s.allEmitters) {
    const ClosedFluxBudget& early = s.budgets[0];
    const ClosedFluxBudget& late = s.budgets[1];
    return std::max(std::abs(late.absorptionChange - early.absorptionChange),
                    std::abs(late.extinction - early.extinction)) /
           std::max({kSilentFlux, std::abs(late.scatteredFlux), std::abs(late.extinction)});
  }
  const WallFluxRatios& early = s.wallRatios[0];
  const WallFluxRatios& late = s.wallRatios[1];
  return std::max({std::abs(late.reflected - early.reflected),
                   std::abs(late.transmitted - early.transmitted),
                   std::abs(late.absorbed - early.absorbed)});
}

void finishScattering(FieldScatteringState& state) {
  // All sets are fitted before any flux is formed, since each budget combines both runs. A throw
  // here leaves complete and running as they were.
  for (size_t set = 0; set < state.monitors.size(); ++set) {
    if (state.sampleCounts[set] < kMinMonitorSamples)
      throw std::runtime_error("Insufficient scattering samples.");
    // The monitors fit exp(+i w t) amplitudes; the contour fields use exp(-i w t).
    state.phasors[set] = conjugated(fitContourMonitor(*state.monitors[set], &state.monitorQuality[set]));
    state.unexplainedAc = std::max(state.unexplainedAc, state.monitorQuality[set][0]);
  }
  for (int32_t w = 0; w < 2; ++w) {
    const std::vector<ContourPhasor>& reference = state.phasors[scatteringSet(0, w)];
    const std::vector<ContourPhasor>& structure = state.phasors[scatteringSet(1, w)];
    state.budgets[size_t(w)] = closedContourFlux(state.contour, reference, structure);
    if (!state.allEmitters)
      state.wallRatios[size_t(w)] = wallFaceFluxes(state.contour, reference, structure);
  }
  // Compares the early and late window within the same run, so the reference has to be steady as
  // well as the structure.
  for (int32_t run = 0; run < 2; ++run) {
    state.fieldDrift = std::max(state.fieldDrift,
                                contourFieldDrift(state.contour, state.phasors[scatteringSet(run, 0)],
                                                  state.phasors[scatteringSet(run, 1)]));
  }
  const double drift = scatteringWindowDrift(state);
  // The worst of the three measures decides. A measurement that has not settled is still marked
  // complete, so readers of the results must look at settled too.
  state.settled = std::max({state.fieldDrift, state.unexplainedAc, drift}) <= kSettledDrift;
  state.complete = true;
  state.running = false;
  if (state.wholeScene) {
    state.status =
        "Coherent whole-scene measurement complete. Sources and their spatial support are outside "
        "the enclosing surface.";
  } else if (state.allEmitters) {
    state.status =
        "Coherent selected-wall measurement complete. All enabled emitters are included; "
        "unrelated structures are excluded.";
  } else {
    state.status =
        "Reference-subtracted measurement complete. Ratios are normalized to inward reference flux "
        "at the entrance face.";
  }
}

}  // namespace pelk
