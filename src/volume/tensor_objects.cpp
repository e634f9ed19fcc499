/*
 * Places the project's tensor objects into a volume grid whose structure is already rastered.
 * `acceptedObjects` filters and checks the placements, `mergeObjectTimes` extends the list of
 * relaxation times, and `workingList` gives editable per-cell tensors for permittivity,
 * conductivity and the relaxation slots. The main routine then marks the cells the structure
 * holds, optionally counts how many objects reach a cell, and walks the objects, either replacing
 * a cell by an interface tensor or adding a volume share. This happens on copies that the grid
 * receives at the end, so an error thrown by these checks leaves the grid as it was.
 */
#include "volume/tensor_objects.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

#include "materials/tensor_interface.hpp"
#include "materials/wall_materials.hpp"
#include "model/furniture_geometry.hpp"
#include "model/picking.hpp"
#include "volume/tensor_helpers.hpp"

namespace pelk {
namespace {

// Free cells between a tensor object and the absorber, on the low and on the high side.
constexpr int32_t kLowAirCells = 6;
constexpr int32_t kHighAirCells = 7;
// An area of 1e-14 m^2 is a square of 0.1 micrometre side; up to that, turned footprints count as
// touching, since the rotation leaves rounding errors.
constexpr double kTouchingAreaM2 = 1e-14;
// Top bit of a coverage byte: the cell has entered the averaged count. The low bits hold the
// number of objects and stop at 2, so the two uses do not collide.
constexpr uint8_t kCoverageCounted = 0x80;
constexpr uint8_t kFree = 0, kStructure = 1, kOwnTerms = 2;

struct Box {
  std::array<double, 3> min{}, max{};  // m, relative to the grid's origin
};

struct TensorObject {
  const FurnitureObject* object = nullptr;
  Box box;
};

Box relativeBox(const FurnitureObject& o, const std::array<float, 3>& origin) {
  std::array<double, 2> lo{o.pos.x, o.pos.y},
      hi{double(o.pos.x) + o.size.x, double(o.pos.y) + o.size.y};
  if (o.yaw != 0.0f) {
    const FootprintBounds b = bounds(o);
    lo = {b.minX, b.minY};
    hi = {b.maxX, b.maxY};
  }
  return {{lo[0] - origin[0], lo[1] - origin[1], double(o.elevation) - origin[2]},
          {hi[0] - origin[0], hi[1] - origin[1], double(o.elevation) + o.height - origin[2]}};
}

// Strict on all axes, so boxes that share a face or an edge do not overlap.
bool boxesOverlap(const Box& p, const Box& q) {
  for (size_t a = 0; a < 3; ++a)
    if (!(p.min[a] < q.max[a] && q.min[a] < p.max[a])) return false;
  return true;
}

// Whether two objects whose boxes overlap share volume; turned ones are compared in the frame of
// the other.
bool objectsOverlap(const FurnitureObject& mine, const FurnitureObject& other) {
  if (mine.yaw == 0.0f && other.yaw == 0.0f) return true;
  FurnitureObject carried = mine;
  const PlanPoint otherCentre = other.pos + other.size * 0.5f;
  const PlanPoint centre = mine.pos + mine.size * 0.5f;
  // Turning `mine` by -other.yaw about the other's centre makes the other an axis-parallel
  // rectangle, which is what `overlapArea` takes. Heights need no test here, as the boxes already
  // overlap in z.
  carried.pos = otherCentre + rotateVector(centre - otherCentre, -other.yaw) - mine.size * 0.5f;
  carried.yaw = std::fmod(mine.yaw - other.yaw, 360.0f);
  return overlapArea(carried, other.pos.x, other.pos.y, other.size.x, other.size.y) >
         kTouchingAreaM2;
}

std::array<double, 3> values(const glm::vec3& v) { return {v.x, v.y, v.z}; }

CellTensor principalTensor(const PrincipalTensor& t) {
  return rotatePrincipalTensor(values(t.values), values(t.axis), t.angle);
}

double largestValue(const PrincipalTensor& t) {
  return std::max({t.values.x, t.values.y, t.values.z});
}

// Whether the cell [lo, hi] meets metal that the structure raster put there as a perfect
// conductor: an enabled metal object, or a metal floor or ceiling slab.
bool touchesMetal(const Project& project, const std::array<double, 3>& lo,
                  const std::array<double, 3>& hi) {
  const double w = hi[0] - lo[0], h = hi[1] - lo[1];
  for (const FurnitureObject& o : project.furniture)
    if (o.fieldEnabled && o.perfectConductor && o.elevation < hi[2] &&
        double(o.elevation) + o.height > lo[2] && overlapArea(o, lo[0], lo[1], w, h) > 0.0)
      return true;
  if (!project.horizontalSurfaces) return false;
  if (!(project.surfaceMin.x < hi[0] && project.surfaceMax.x > lo[0] &&
        project.surfaceMin.y < hi[1] && project.surfaceMax.y > lo[1]))
    return false;
  return (project.floorMaterial == kIdealMetalMaterial && lo[2] < 0.0) ||
         (project.ceilingMaterial == kIdealMetalMaterial && hi[2] > project.surfaceHeight);
}

std::vector<TensorObject> acceptedObjects(const VolumeScene& scene, const Project& project) {
  const VolumeGrid& grid = scene.grid;
  std::vector<TensorObject> kept;
  for (const FurnitureObject& object : project.furniture) {
    if (!isTensorObject(object)) continue;
    const Box box = relativeBox(object, scene.origin);
    bool reaches = true;
    for (size_t a = 0; a < 3; ++a)
      reaches = reaches && box.min[a] < double(grid.size[a]) * grid.spacing[a] && box.max[a] > 0.0;
    // An object wholly outside the grid is left out before its material is validated, and it does
    // not count as placed.
    if (!reaches) continue;
    for (size_t a = 0; a < 3; ++a) {
      const double d = grid.spacing[a];
      // With 10 absorber cells on an axis of 60, the object must lie between 16 d and 43 d: six
      // free cells below it and seven above.
      if (box.min[a] < (grid.pmlCells + kLowAirCells) * d ||
          box.max[a] > (grid.size[a] - grid.pmlCells - kHighAirCells) * d)
        throw std::runtime_error(
            "Enclose the entire tensor object with six air cells before the absorber; enlarge "
            "the local study");
    }
    object.volumeMaterial->validate();
    for (const TensorObject& other : kept)
      if (boxesOverlap(box, other.box) && objectsOverlap(object, *other.object))
        throw std::runtime_error(
            "Full tensor objects must not overlap; face and edge contact are supported");
    if (tensorObjectOverlapsSolid(project, object))
      throw std::runtime_error(
          "Tensor object overlaps a wall or another solid; move it outside the solid volume");
    kept.push_back({&object, box});
  }
  return kept;
}

// The grid's relaxation times followed by the objects' new ones.
void mergeObjectTimes(const std::vector<TensorObject>& objects,
                      std::array<float, kMaxVolumePoles>& tau, uint32_t& count) {
  std::vector<float> times;
  for (const TensorObject& r : objects)
    if (largestValue(r.object->volumeMaterial->susceptibility) > 0.0f)
      times.push_back(r.object->volumeMaterial->tauNs);
  // Sorting makes the slots of new times independent of the furniture order; the times already in
  // the grid keep their slots, because the per-cell lists are indexed by them.
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  for (float t : times) {
    // Times match on exact equality, and a full list is an error just when a further slot is
    // needed.
    if (std::find(tau.begin(), tau.begin() + count, t) != tau.begin() + count) continue;
    if (count == kMaxVolumePoles)
      throw std::runtime_error(
          "Walls and tensor objects exceed eight distinct active relaxation times");
    tau[count++] = t;
  }
}

// The grid's list, or one tensor per cell from the background diagonal (or `fill`).
template <typename Diagonal>
std::vector<CellTensor> workingList(const std::vector<CellTensor>& held, size_t cells,
                                    const std::vector<VolumeCellMaterial>& background,
                                    const CellTensor& fill, Diagonal diagonal) {
  if (!held.empty()) return held;
  std::vector<CellTensor> list(cells, fill);
  if (!background.empty())
    for (size_t i = 0; i < cells; ++i) {
      const std::array<float, 3> d = diagonal(background[i]);
      list[i].xx = d[0];
      list[i].yy = d[1];
      list[i].zz = d[2];
    }
  return list;
}

struct ObjectMedium {
  CellTensor epsilon, sigma, chi;
  bool dispersive = false;
  uint32_t pole = 0;
  float tauNs = 0.0f;
};

}  // namespace

void placeTensorObjects(VolumeScene& scene, const Project& project,
                        const VolumeStructureCells& structure, bool dielectricContact,
                        bool tensorObjectInterfaces) {
  std::vector<TensorObject> objects = acceptedObjects(scene, project);
  if (objects.empty()) return;
  VolumeGrid& grid = scene.grid;
  const size_t cells = grid.cells.size();
  const std::vector<VolumeCellMaterial>& background = structure.cells;
  if ((!background.empty() && background.size() != cells) ||
      (!structure.material.empty() && structure.material.size() != cells))
    throw std::runtime_error("Invalid background constitutive cell count");
  // Without background cells, a list the grid does not hold itself would start from empty space
  // and lose the material of these cells.
  if (background.empty())
    for (size_t i = 0; i < cells; ++i)
      if (grid.isMaterialCell(i))
        throw std::runtime_error("Mixed tensor reconstruction requires original background cells");

  // Shares are summed in this order, so for distinct ids the rounding does not depend on the
  // furniture order.
  std::stable_sort(
      objects.begin(), objects.end(),
      [](const TensorObject& p, const TensorObject& q) { return p.object->id < q.object->id; });
  std::array<float, kMaxVolumePoles> tau = grid.tau;
  uint32_t poles = grid.poles;
  mergeObjectTimes(objects, tau, poles);

  std::vector<CellTensor> epsilon =
      workingList(grid.tensors, cells, background, CellTensor{},
                  [](const VolumeCellMaterial& c) { return c.epsilon; });
  std::vector<CellTensor> sigma = workingList(grid.conductivity, cells, background, kZeroCellTensor,
                                              [](const VolumeCellMaterial& c) { return c.sigma; });
  std::array<std::vector<CellTensor>, kMaxVolumePoles> debye;
  for (uint32_t k = 0; k < poles; ++k) {
    static const std::vector<VolumeCellMaterial> kNoCells;
    // Slots added for the objects have no weights in the background cells, so those lists start at
    // zero.
    const std::vector<VolumeCellMaterial>& own = k < grid.poles ? background : kNoCells;
    debye[k] = workingList(grid.debye[k], cells, own, kZeroCellTensor,
                           [k](const VolumeCellMaterial& c) { return c.debye[k]; });
  }

  std::vector<uint8_t> occupancy(cells, kFree);
  for (size_t i = 0; i < cells; ++i) {
    bool occupied = epsilon[i] != CellTensor{} || sigma[i] != kZeroCellTensor;
    if (!structure.material.empty()) occupied = occupied || structure.material[i] != 0;
    if (!background.empty()) occupied = occupied || background[i].conductor != 0;
    for (uint32_t k = 0; k < grid.poles && !occupied; ++k)
      occupied = debye[k][i] != kZeroCellTensor;
    occupancy[i] = occupied ? kStructure : kFree;
  }
  // Comes last because it must override the plain structure mark: such cells are refused below
  // even with dielectric contact.
  for (const LocalRelaxationCell& c : grid.local) occupancy[c.index] = kOwnTerms;

  const std::array<double, 3> d{grid.spacing[0], grid.spacing[1], grid.spacing[2]};
  const auto index = [&](int32_t i, int32_t j, int32_t l) {
    return (size_t(l) * size_t(grid.size[1]) + size_t(j)) * size_t(grid.size[0]) + size_t(i);
  };
  // Half-open cell range: a box from 0.25 to 0.61 with spacing 0.1 gives 2 to 7, so cells 2 to 6
  // are visited.
  const auto range = [&](const Box& box, size_t a) {
    return std::pair<int32_t, int32_t>{
        int32_t(std::max(0.0, std::floor(box.min[a] / d[a]))),
        int32_t(std::min(std::ceil(box.max[a] / d[a]), double(grid.size[a])))};
  };
  // Filled fraction along one axis; in that example cell 2 gets (0.3 - 0.25) / 0.1 = 0.5 and cell
  // 6 gets 0.1. The clamp turns a miss, which is negative, into 0.
  const auto fill = [&](const Box& box, size_t a, int32_t i) {
    return std::clamp(
        (std::min(box.max[a], (i + 1) * d[a]) - std::max(box.min[a], i * d[a])) / d[a], 0.0, 1.0);
  };
  // The cell's plan rectangle in world coordinates, and the object's share of its area.
  const auto planShare = [&](const FurnitureObject& o, int32_t i, int32_t j) {
    return overlapArea(o, scene.origin[0] + i * d[0], scene.origin[1] + j * d[1], d[0], d[1]) /
           (d[0] * d[1]);
  };
  const auto forEachCell = [&](const TensorObject& r, auto&& visit) {
    const auto [x0, x1] = range(r.box, 0);
    const auto [y0, y1] = range(r.box, 1);
    const auto [z0, z1] = range(r.box, 2);
    for (int32_t l = z0; l < z1; ++l)
      for (int32_t j = y0; j < y1; ++j)
        for (int32_t i = x0; i < x1; ++i) visit(i, j, l);
  };

  std::vector<uint8_t> coverage;
  std::vector<LocalRelaxationCell> local;
  // The counts must be complete before any object is placed, since the interface tensor below
  // assumes a single object in the cell.
  if (tensorObjectInterfaces) {
    coverage.assign(cells, 0);
    local = grid.local;
    for (const TensorObject& r : objects)
      forEachCell(r, [&](int32_t i, int32_t j, int32_t l) {
        bool reaches =
            fill(r.box, 0, i) > 0.0 && fill(r.box, 1, j) > 0.0 && fill(r.box, 2, l) > 0.0;
        // The bounding box of a turned object covers cells beside its footprint, so the true plan
        // share decides.
        if (reaches && r.object->yaw != 0.0f) reaches = planShare(*r.object, i, j) > 0.0;
        uint8_t& c = coverage[index(i, j, l)];
        if (reaches && c < 2) ++c;
      });
  }

  for (const TensorObject& r : objects) {
    const FurnitureObject& o = *r.object;
    const VolumeMaterial& m = *o.volumeMaterial;
    ObjectMedium medium{principalTensor(m.epsilon),
                        principalTensor(m.conductivity),
                        principalTensor(m.susceptibility),
                        largestValue(m.susceptibility) > 0.0f,
                        0,
                        m.tauNs};
    if (medium.dispersive)
      medium.pole = uint32_t(std::find(tau.begin(), tau.begin() + poles, m.tauNs) - tau.begin());
    // Interface results by cut axis and filled fraction. The cells along one flat face share both,
    // so the tensor is computed once per distinct pair; a low and a high face with equal fractions
    // use the same entry.
    std::map<std::pair<int32_t, double>, CausalMaterial> faces;
    forEachCell(r, [&](int32_t i, int32_t j, int32_t l) {
      const size_t c = index(i, j, l);
      const std::array<double, 3> f{fill(r.box, 0, i), fill(r.box, 1, j), fill(r.box, 2, l)};
      int32_t cutAxes = 0, cutAxis = -1;
      for (int32_t a = 0; a < 3; ++a)
        if (f[size_t(a)] > 0.0 && f[size_t(a)] < 1.0) {
          ++cutAxes;
          cutAxis = a;
        }
      const double share = o.yaw == 0.0f ? f[0] * f[1] * f[2] : planShare(o, i, j) * f[2];
      // A turned object takes the averaging path everywhere, even where just its level top or
      // bottom cuts the cell.
      if (o.yaw != 0.0f) cutAxes = 0;
      // Occupancy dates from before the placement, so cells filled by earlier tensor objects still
      // read as free and two touching objects may share one.
      if (share > 0.0 && occupancy[c] != kFree) {
        const std::array<double, 3> lo{scene.origin[0] + i * d[0], scene.origin[1] + j * d[1],
                                       scene.origin[2] + l * d[2]};
        const std::array<double, 3> hi{lo[0] + d[0], lo[1] + d[1], lo[2] + d[2]};
        if (!dielectricContact || background.empty() || occupancy[c] == kOwnTerms ||
            touchesMetal(project, lo, hi))
          throw std::runtime_error(
              "Tensor object shares a material cell with metal or a smoothed interface; increase "
              "the gap, refine the grid, or disable interface smoothing for dielectric contact.");
      }
      const bool partial = share > 0.0 && share < 1.0;
      // `tensorObjectInterfaces` has to be tested first, because `coverage` is empty without it.
      // The cell must be cut along one axis, free of structure and reached by one object.
      if (tensorObjectInterfaces && partial && cutAxes == 1 && occupancy[c] == kFree &&
          (coverage[c] & ~kCoverageCounted) == 1) {
        auto [entry, added] = faces.try_emplace({cutAxis, share});
        if (added) {
          TensorDebyeMedium object{medium.epsilon, medium.sigma, {}};
          if (medium.dispersive) object.terms.push_back({medium.chi, medium.tauNs});
          glm::dvec3 n(0.0);
          n[cutAxis] = 1.0;
          entry->second = tensorDebyeInterface(object, TensorDebyeMedium{}, n, share);
        }
        const CausalMaterial& face = entry->second;
        // Assignment, not addition: the cell held nothing else, and the interface result already
        // includes the air part.
        epsilon[c] = face.permittivity;
        sigma[c] = face.conductivity;
        for (uint32_t k = 0; k < poles; ++k) debye[k][c] = kZeroCellTensor;
        if (face.poleCount > 0) {
          // The interface has relaxation times of its own, which go into a list for this cell and
          // not into the shared `tau`.
          LocalRelaxationCell own{c, {}};
          for (uint32_t k = 0; k < face.poleCount; ++k)
            own.poles.push_back({face.susceptibility[k], face.tauNs[k]});
          local.push_back(std::move(own));
        }
        ++scene.improvedTensorCells;
        return;
      }
      // The mark keeps a cell shared by two objects from being counted twice.
      if (tensorObjectInterfaces && partial && (coverage[c] & kCoverageCounted) == 0) {
        coverage[c] |= kCoverageCounted;
        ++scene.averagedTensorCells;
      }
      if (share == 0.0) return;
      // Adding the difference from empty space keeps shares additive: halves with permittivity 4
      // and 2 give 1 + 0.5 * 3 + 0.5 * 1 = 3. Conductivity and susceptibility are zero in empty
      // space, so they are added directly.
      addScaled(epsilon[c], tensorDifference(medium.epsilon, CellTensor{}), share);
      addScaled(sigma[c], medium.sigma, share);
      if (medium.dispersive) addScaled(debye[medium.pole][c], medium.chi, share);
    });
  }

  grid.cpml = true;
  grid.poles = poles;
  grid.tau = tau;
  grid.setPermittivityTensors(std::move(epsilon));
  grid.setPassiveTensors(std::move(sigma), std::move(debye));
  if (tensorObjectInterfaces && !local.empty()) {
    // Entries were appended object by object, so they need ordering. A cell occurs at most once
    // among the new ones: interface cells were free and reached by one object.
    std::sort(local.begin(), local.end(),
              [](const LocalRelaxationCell& p, const LocalRelaxationCell& q) {
                return p.index < q.index;
              });
    grid.setLocalRelaxation(std::move(local));
  }
  scene.tensorObjectCount = int32_t(objects.size());
}

}  // namespace pelk
