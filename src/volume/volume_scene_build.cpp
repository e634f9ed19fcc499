/*
 * Builds a scene in stages that depend on one another. Settings, memory and thin structures are
 * checked before the grid is made; the rasterised cell materials are then averaged onto the grid's
 * edges, and tensors, tensor objects and dipole metal are laid over that result. Sources go in
 * after the materials, because installing them validates the whole grid and looks for conducting
 * edges under the current. The wavelength assessment and the absorber face records come last and
 * read the finished grid. The stop token is polled between stages, and a throw discards the local
 * scene, so a caller gets a complete scene or none.
 */
#include "volume/volume_scene_build.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "model/physical_constants.hpp"
#include "model/validation.hpp"
#include "platform/memory_pages.hpp"
#include "platform/worker_pool.hpp"
#include "volume/construction_stop.hpp"
#include "volume/structural_sampling.hpp"
#include "volume/cut_cell_tensors.hpp"
#include "volume/horizontal_interfaces.hpp"
#include "volume/interface_cells.hpp"
#include "volume/structure_raster.hpp"
#include "volume/tensor_objects.hpp"
#include "volume/volume_grid_budget.hpp"
#include "volume/volume_sources.hpp"
#include "volume/volume_wavelength.hpp"

namespace pelk {
namespace {

constexpr int32_t kMinExtendedAbsorberResolution = 96;
constexpr int32_t kMaxFixedAbsorberCells = 48;
constexpr int32_t kMinExtendedFixedAbsorberCells = 24;
constexpr float kExtendedCpmlStrength = 8.0f;
constexpr float kExtendedCpmlShift = 0.0f;
constexpr float kResolvedCellsPerWavelength = 12.0f;
constexpr float kResolvedEmitterRadiusCells = 1.5f;
// Caps the suggested resolution while it is still a double, so that its cast to uint32_t stays in
// range.
constexpr double kMaxNeededResolution = 1000000.0;
constexpr size_t kRowGrain = 8;

void checkSettings(const VolumeStudySettings& s) {
  // Infinity would pass a plain v > 0, hence the separate finiteness test.
  const auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
  if (s.resolution < kMinVolumeResolution || s.resolution > kMaxVolumeResolution ||
      !positive(s.span) || !positive(s.radius) || !positive(s.currentMoment))
    throw std::runtime_error("Invalid volumetric study settings");
  if (s.extendedAbsorber && s.resolution < kMinExtendedAbsorberResolution)
    throw std::runtime_error(
        "Extended absorber requires at least 96 cells per axis; increase resolution before "
        "rebuilding.");
  // Zero leaves the width automatic and passes with the extended absorber too. With that absorber
  // an explicit width of 1 to 23 cells is refused and 24 to 48 is accepted.
  if (s.fixedAbsorberCells < 0 || s.fixedAbsorberCells > kMaxFixedAbsorberCells ||
      (s.extendedAbsorber && s.fixedAbsorberCells >= 1 &&
       s.fixedAbsorberCells < kMinExtendedFixedAbsorberCells))
    throw std::runtime_error("Invalid fixed absorber width");
}

// Each grid edge takes the mean of the four cells around it; the low faces reuse their own cells.
// Plane by plane from the top, each plane into a buffer first: a plane's edges read only it and
// the plane below, so `out` may be the background cells themselves.
void averageEdges(const std::vector<VolumeCellMaterial>& b, std::vector<VolumeCellMaterial>& out,
                  const VolumeGrid& grid, WorkerPool* pool, const std::stop_token& stop) {
  const size_t nx = size_t(grid.size[0]), ny = size_t(grid.size[1]), nz = size_t(grid.size[2]);
  const size_t plane = nx * ny;
  const uint32_t poles = activePoles(grid);
  std::vector<VolumeCellMaterial> averaged(plane);
  // The test compares k and then decrements it, so the body sees nz - 1 down to 0 without an
  // unsigned wrap. Counting up would let plane k read an already averaged plane k - 1 when `out`
  // is `b`.
  for (size_t k = nz; k-- > 0;) {
    pollConstructionStop(stop);
    forEachBlock(pool, ny, kRowGrain, [&](size_t firstRow, size_t lastRow) {
      for (size_t j = firstRow; j < lastRow; ++j) {
        // At a low face the offset is 0, so the cell itself stands in for the missing neighbour
        // and the four weights still add up to 1. The corner cell (0, 0, 0) has only zero offsets
        // and keeps its own values.
        const size_t dy = j > 0 ? nx : 0, dz = k > 0 ? plane : 0;
        for (size_t i = 0; i < nx; ++i) {
          const size_t index = k * plane + j * nx + i, dx = i > 0 ? 1 : 0;
          // Per axis, the offsets of the cells that share its edge: -1 along the next axis, the
          // one after it, and both.
          const std::array<std::array<size_t, 3>, 3> offsets{
              {{dy, dz, dy + dz}, {dz, dx, dz + dx}, {dx, dy, dx + dy}}};
          VolumeCellMaterial& cell = averaged[j * nx + i];
          // The buffer still holds the plane averaged before this one. Without the reset its
          // conductor bits would stay set, since they are only OR-ed in below, and so would its
          // values in the unused pole slots.
          cell = VolumeCellMaterial{};
          for (size_t a = 0; a < 3; ++a) {
            const VolumeCellMaterial& c0 = b[index];
            const VolumeCellMaterial& c1 = b[index - offsets[a][0]];
            const VolumeCellMaterial& c2 = b[index - offsets[a][1]];
            const VolumeCellMaterial& c3 = b[index - offsets[a][2]];
            // For an x-edge with two cells of epsilon 5 and two of epsilon 1 this gives 2.5 + 0.5
            // = 3.
            const auto mean = [&](auto member) {
              return 0.25f * member(c0) + 0.25f * member(c1) + 0.25f * member(c2) +
                     0.25f * member(c3);
            };
            cell.epsilon[a] = mean([&](const VolumeCellMaterial& m) { return m.epsilon[a]; });
            cell.sigma[a] = mean([&](const VolumeCellMaterial& m) { return m.sigma[a]; });
            for (uint32_t p = 0; p < poles; ++p)
              cell.debye[p][a] = mean([&](const VolumeCellMaterial& m) { return m.debye[p][a]; });
            // Conductors are not averaged: one conducting cell among the four makes the whole edge
            // conducting. Any non-zero mask of a cell counts, whichever bits it has, and bit `a`
            // of the result stands for the edge along axis `a`.
            if (c0.conductor | c1.conductor | c2.conductor | c3.conductor)
              cell.conductor |= 1u << a;
          }
        }
      }
    });
    std::copy(averaged.begin(), averaged.end(), out.begin() + std::ptrdiff_t(k * plane));
  }
}

// The two lists do not run in parallel, because a pulsed emitter adds two carriers. `sources` is
// moved into the grid before the wavelength assessment, which needs only `carriers`.
struct PlacedSources {
  std::vector<VolumeSource> sources;
  std::vector<double> carriers;  // GHz
};

// Turns the enabled emitters inside the box into Gaussian currents. Emitters outside are counted
// in the scene and left out, disabled ones are skipped uncounted. `scene.sourceIds` gets one id
// per source in the same order, so both can be read by one index.
PlacedSources placeEmitters(const Project& project, const VolumeStudySettings& settings,
                            const VolumeGridPlan& plan, VolumeScene& scene) {
  PlacedSources placed;
  for (int32_t e = 0; e < project.emitterCount(); ++e) {
    const Source& emitter = project.emitter(e);
    if (!emitter.enabled) continue;
    const std::array<float, 3> world{emitter.pos.x, emitter.pos.y, emitter.height};
    VolumeSource source;
    bool inside = true;
    for (int a = 0; a < 3; ++a) {
      source.position[a] = world[a] - scene.origin[a];
      // Both ends of the box count as inside, and a NaN coordinate fails the comparisons and so
      // counts as outside. Being inside is not enough to be accepted: setVolumeSources later
      // demands a distance from the absorber as well.
      inside = inside && source.position[a] >= 0.0f && source.position[a] <= plan.extents[a];
    }
    if (!inside) {
      ++scene.outsideEmitters;
      continue;
    }
    source.orientation = emitterDirection(emitter.antennaAzimuth, emitter.antennaElevation);
    source.width = settings.radius;
    source.amplitude = settings.currentMoment;
    source.frequency = emitter.frequency;
    source.phase = emitter.fieldPhase * (std::numbers::pi_v<float> / 180.0f);
    source.pulseCycles = emitter.fieldPulseCycles;
    source.profile = VolumeCurrentProfile::Gaussian;
    placed.sources.push_back(source);
    scene.sourceIds.push_back(emitter.id);
    placed.carriers.push_back(emitter.frequency);
    // A pulse needs a finer grid than its carrier alone. At 2.4 GHz and 4 cycles the factor is 4 /
    // 4 + 1 = 2, so both 2.4 and 4.8 GHz are assessed.
    if (source.pulseCycles > 0.0f) {
      placed.carriers.push_back(double(emitter.frequency) *
                                pulseSamplingFactor(source.pulseCycles));
      scene.pulsed = true;
    }
  }
  // From here on callers may rely on at least one source; the search for the highest frequency in
  // buildVolumeScene dereferences its result without a test.
  if (placed.sources.empty())
    throw std::runtime_error("Enable a current source within the local volume");
  return placed;
}

// `debye` is a list of lists, so it may have entries and still hold no tensors; each one has to be
// looked at.
bool hasTensorLists(const VolumeGrid& grid) {
  return !grid.tensors.empty() || !grid.conductivity.empty() ||
         std::any_of(grid.debye.begin(), grid.debye.end(),
                     [](const auto& l) { return !l.empty(); });
}

// What one cell of a face's layers adds to the face record.
void inspectFaceCell(const VolumeGrid& grid, bool recordsOnly, size_t index,
                     VolumeBoundaryFace& face) {
  // Most absorber cells are air, which adds nothing.
  if (recordsOnly && grid.cells[index] == VolumeCellMaterial{}) return;
  if (grid.isMaterialCell(index)) face.material = 1;
  if (grid.cells[index].conductor != 0) face.metal = 1;
  if (!relativelyIsotropic(permittivityOf(grid, index)) ||
      !relativelyIsotropic(conductivityOf(grid, index)))
    face.directional = 1;
  // Dispersion can come from the grid's shared poles or from poles local to this cell. Either kind
  // sets the flag, and each susceptibility is tested for direction on its own, since an isotropic
  // permittivity says nothing about the poles.
  for (uint32_t k = 0; k < activePoles(grid); ++k) {
    const CellTensor chi = susceptibilityOf(grid, k, index);
    if (chi != kZeroCellTensor) face.dispersive = 1;
    if (!relativelyIsotropic(chi)) face.directional = 1;
  }
  for (const LocalRelaxationPole& pole : grid.localPolesOf(index)) {
    face.dispersive = 1;
    if (!relativelyIsotropic(pole.susceptibility)) face.directional = 1;
  }
}

// The flags are only ever OR-ed, so the order in which the blocks finish does not change the
// result.
void mergeFace(VolumeBoundaryFace& into, const VolumeBoundaryFace& part) {
  into.material |= part.material;
  into.changing |= part.changing;
  into.directional |= part.directional;
  into.dispersive |= part.dispersive;
  into.metal |= part.metal;
}

}  // namespace

// Azimuth turns from x towards y: (0, 0) gives (1, 0, 0) and (90, 0) gives (0, 1, 0) up to float
// rounding. The squares add up to 1 for any pair of angles.
std::array<float, 3> emitterDirection(float azimuthDeg, float elevationDeg) {
  const float az = azimuthDeg * kDegreesToRadiansF, el = elevationDeg * kDegreesToRadiansF;
  return {std::cos(az) * std::cos(el), std::sin(az) * std::cos(el), std::sin(el)};
}

double pulseSamplingFactor(double cycles) {
  if (!std::isfinite(cycles) || cycles < 0.0)
    throw std::invalid_argument("Invalid pulse duration for sampling assessment");
  if (cycles == 0.0) return 1.0;
  // Shorter pulses are wider in frequency: 8 cycles give 1.5, 4 cycles 2 and 1 cycle 5. A tiny
  // positive duration can overflow the division to infinity, which the next test catches.
  const double factor = 4.0 / cycles + 1.0;
  if (!std::isfinite(factor)) throw std::invalid_argument("Pulse bandwidth exceeds numeric range");
  return factor;
}

// For each face it walks every column from the first interior layer out through the absorber to
// the grid's end. Faces of a periodic axis stay all zero, even when the other axes absorb.
std::array<VolumeBoundaryFace, 6> volumeBoundaryFaces(const VolumeGrid& grid, WorkerPool* pool) {
  std::array<VolumeBoundaryFace, 6> faces{};
  const int32_t pml = grid.pmlCells;
  if (pml == 0) return faces;
  const std::array<size_t, 3> stride{1, size_t(grid.size[0]),
                                     size_t(grid.size[0]) * size_t(grid.size[1])};
  // The quick exit for air cells looks only at the cell record. It holds only while no tensor list
  // or local pole can add something that the record does not show.
  const bool recordsOnly = !hasTensorLists(grid) && grid.local.empty();
  std::mutex merge;
  for (int axis = 0; axis < 3; ++axis) {
    if (isPeriodicAxis(grid, axis)) continue;
    const int next = (axis + 1) % 3, after = (axis + 2) % 3;
    const int32_t n = grid.size[axis];
    for (int side = 0; side < 2; ++side) {
      VolumeBoundaryFace& face = faces[size_t(2 * axis + side)];
      face.absorbing = 1;
      // With 96 cells and a 12-cell absorber, the low side starts at layer 12 and walks 11 down to
      // 0; the high side starts at 83 and walks 84 up to 95.
      const int32_t interior = side == 0 ? pml : n - 1 - pml;
      const int32_t step = side == 0 ? -1 : 1;
      forEachBlock(pool, size_t(grid.size[after]), 1, [&](size_t first, size_t last) {
        // Each block collects into its own record and takes the lock once at the end, instead of
        // locking for every cell.
        VolumeBoundaryFace part;
        for (size_t v = first; v < last; ++v)
          for (size_t u = 0; u < size_t(grid.size[next]); ++u) {
            const size_t base = u * stride[size_t(next)] + v * stride[size_t(after)];
            const size_t inner = base + size_t(interior) * stride[size_t(axis)];
            inspectFaceCell(grid, recordsOnly, inner, part);
            for (int32_t layer = interior + step; layer >= 0 && layer < n; layer += step) {
              const size_t cell = base + size_t(layer) * stride[size_t(axis)];
              inspectFaceCell(grid, recordsOnly, cell, part);
              // The comparison is with the interior cell of the same column. Material that varies
              // across the face but runs straight outwards therefore does not count as changing.
              if (!grid.sameCellMaterial(cell, inner)) part.changing = 1;
            }
          }
        std::lock_guard lock(merge);
        mergeFace(face, part);
      });
    }
  }
  return faces;
}

namespace {

// The shared flag lets the other blocks end early once one has found material. The answer does not
// depend on which block finds it first.
bool holdsMaterial(const VolumeGrid& grid, WorkerPool* pool) {
  std::atomic<bool> found{false};
  const std::size_t plane = std::size_t(grid.size[0]) * std::size_t(grid.size[1]);
  forEachBlock(pool, std::size_t(grid.size[2]), 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t cell = first * plane; cell < last * plane && !found.load(); ++cell)
      if (grid.isMaterialCell(cell)) found.store(true);
  });
  return found.load();
}

}  // namespace

VolumeScene buildVolumeScene(const Project& project, const VolumeStudySettings& settings,
                             std::stop_token stop, const VolumeBuildOptions& options) {
  WorkerPool* pool = &sharedWorkerPool();
  validateProjectRecords(project);
  // Tensor objects are placed on their own after the structures.
  Project structures = project;
  // Only this copy loses the tensor objects. The raster and interface stages use it, while the
  // structural sampling and placeTensorObjects get the full project.
  std::erase_if(structures.furniture, isTensorObject);

  checkSettings(settings);
  const VolumeGridPlan plan = planVolumeGrid(settings);
  // A null callback counts as 0, the value for unknown free memory.
  const uint64_t available = options.availableMemory ? options.availableMemory() : 0;
  if (!fitsUsableMemory(double(plan.hostBytes), available))
    throw std::runtime_error(kRegionNeedsMoreMemory);
  pollConstructionStop(stop);

  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(settings.center[a]) || std::fabs(settings.center[a]) > kMaxVolumeCenterM)
      throw std::runtime_error("Invalid volume centre");
  VolumeScene scene;
  const Source& active = project.emitter(project.activeEmitter);
  const std::array<float, 3> centre =
      settings.customCenter
          ? std::array<float, 3>{settings.center.x, settings.center.y, settings.center.z}
          : std::array<float, 3>{active.pos.x, active.pos.y, active.height};
  // The origin is the box's low corner: a centre at 2.0 m and an extent of 0.4 m put it at 1.8 m.
  // Source positions are measured from here.
  for (int a = 0; a < 3; ++a) scene.origin[a] = centre[a] - plan.extents[a] / 2.0f;

  scene.thinStructures = sampleStructuralFeatures(project, settings);
  if (settings.requireResolvedStructures && scene.thinStructures.unresolvedCount != 0)
    throw std::runtime_error(fmt::format(
        "Thin structures unresolved: use at least {} cells per axis for three cells across each "
        "sampled layer, or explicitly reduce the study span.",
        scene.thinStructures.requiredResolution));

  scene.grid =
      makeVolumeGrid({plan.cells[0], plan.cells[1], plan.cells[2]},
                     {plan.spacing, plan.spacing, plan.spacing}, 1.0f, false, plan.absorberCells);
  VolumeGrid& grid = scene.grid;
  // The raster's cells become the grid's, unless a tensor stage below still reads them: the
  // vacuum records go meanwhile, so that the build holds one list of cell records at a time.
  std::vector<VolumeCellMaterial>().swap(grid.cells);
  VolumeStructureCells structure =
      rasterizeVolumeStructures(structures, scene, settings.smoothInterfaces, stop, pool);
  std::vector<InterfaceCellRecord> cutCells;
  if (settings.smoothInterfaces) {
    cutCells = smoothHorizontalInterfaces(structures, scene, structure, settings, stop);
    std::vector<InterfaceCellRecord> faces = buildInterfaceCells(
        structures, scene, structure, settings.boundedPoleSharing, settings.localInterfacePoles,
        stop);
    cutCells.insert(cutCells.end(), std::make_move_iterator(faces.begin()),
                    std::make_move_iterator(faces.end()));
    // The horizontal and the face records were built as separate lists and are merged into cell
    // order. The stable sort keeps the horizontal record ahead of a face record with the same
    // index.
    std::stable_sort(cutCells.begin(), cutCells.end(),
                     [](const auto& p, const auto& q) { return p.index < q.index; });
  }
  const bool tensorsNeeded = cutCellTensorsNeeded(structure, cutCells);
  if (tensorsNeeded || std::any_of(project.furniture.begin(), project.furniture.end(),
                                   isTensorObject)) {
    // A later stage still needs the materials per cell, so the edge means go into a list of their
    // own.
    assignLargeList(grid.cells, structure.cells.size(), VolumeCellMaterial{});
    averageEdges(structure.cells, grid.cells, grid, pool, stop);
  } else {
    // Nothing reads the cells again, so they are averaged in place and moved, which avoids a
    // second full list.
    averageEdges(structure.cells, structure.cells, grid, pool, stop);
    grid.cells = std::move(structure.cells);
    structure.cells.clear();
    // Swapping with an empty vector gives the memory back at once; clear() would keep the
    // capacity.
    std::vector<double>().swap(structure.inPlane);
    std::vector<uint8_t>().swap(structure.fallback);
  }

  pollConstructionStop(stop);
  PlacedSources placed = placeEmitters(project, settings, plan, scene);

  // Poles and cut-cell tensors switch CPML on whatever the setting says. validateVolumeGrid
  // refuses permittivity tensors next to an absorber without it.
  grid.cpml = settings.cpml || settings.extendedAbsorber || grid.poles > 0 || tensorsNeeded;
  if (settings.extendedAbsorber) {
    grid.cpmlStrength = kExtendedCpmlStrength;
    grid.cpmlShift = kExtendedCpmlShift;
  }
  if (tensorsNeeded) installCutCellTensors(grid, structure, cutCells, scene.localRelaxationCells);
  pollConstructionStop(stop);

  placeTensorObjects(scene, project, structure, !settings.smoothInterfaces,
                     settings.tensorObjectInterfaces);
  pollConstructionStop(stop);
  // The highest carrier is used, without the widening of a pulse. It has to be set before
  // setVolumeSources, whose validation refuses a frequency that is not positive.
  grid.cpmlFrequency = std::max_element(placed.sources.begin(), placed.sources.end(),
                                        [](const VolumeSource& p, const VolumeSource& q) {
                                          return p.frequency < q.frequency;
                                        })
                           ->frequency;
  // The arms are marked after the materials are final and before setVolumeSources, so that its
  // check for conducting edges under the current sees them. Each Gaussian source is replaced by
  // the driven gap of its dipole.
  if (settings.finiteDipoles) {
    grid.cpml = true;
    for (VolumeSource& source : placed.sources) {
      FiniteDipole dipole = placeFiniteDipole(grid, source, settings.dipoleLength,
                                              settings.dipoleWidth, settings.dipoleGap);
      source = dipole.source;
      scene.finiteDipoles.push_back(std::move(dipole));
    }
  }

  pollConstructionStop(stop);
  setVolumeSources(grid, std::move(placed.sources));
  pollConstructionStop(stop);

  const VolumeWavelengthAssessment assessment = assessVolumeWavelength(grid, placed.carriers);
  scene.cellsPerWavelength = float(assessment.cellsPerWavelength);
  const float span12 = settings.span * 12.0f;
  // Grid points outnumber intervals by one, hence the + 1. For a span of 0.4 m and an
  // index-frequency of 5 GHz, 4.8 x 5 / 0.2998 = 80.06 rounds up to 81 and gives 82.
  scene.neededResolution = uint32_t(
      std::min(std::ceil(double(span12) * assessment.maxIndexFrequency / kSpeedOfLightMPerNs) + 1.0,
               kMaxNeededResolution));
  scene.wavelengthResolved = scene.cellsPerWavelength >= kResolvedCellsPerWavelength;
  // The spacing is the same on all axes, so one is enough. A radius of 0.01 m is 2.5 cells at
  // 0.004 m spacing and passes, but 1.25 cells at 0.008 m and does not. Finite dipoles are exempt,
  // as their current no longer has the Gaussian shape.
  scene.emitterRadiusCells = settings.radius / grid.spacing[0];
  scene.emitterResolved =
      settings.finiteDipoles || scene.emitterRadiusCells >= kResolvedEmitterRadiusCells;
  pollConstructionStop(stop);
  scene.boundaryFaces = volumeBoundaryFaces(grid, pool);
  scene.hasMaterial = holdsMaterial(grid, pool);
  // A stop that came during the last steps still means nobody wants this scene.
  pollConstructionStop(stop);
  return scene;
}

}  // namespace pelk
