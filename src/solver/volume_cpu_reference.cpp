/*
 * Advances a volume grid by one time step on the CPU, cell by cell. stepVolumeCpu checks the
 * caller's memories and copies the state. magneticHalf then updates the magnetic field in the copy
 * from the old electric field, and electricHalf updates the electric field from that new magnetic
 * field, so the two halves cannot be swapped. Field components are held as two parts, one per curl
 * derivative, and the curls read their sum. With permittivity tensors, tensorStage afterwards
 * replaces the electric result by the solution of a coupled system.
 */
#include "solver/volume_cpu_reference.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "model/physical_constants.hpp"
#include "volume/absorber_profiles.hpp"
#include "volume/illumination.hpp"
#include "volume/local_relaxation.hpp"
#include "volume/passive_tensors.hpp"
#include "volume/tensor_operator_3d.hpp"
#include "volume/volume_constants.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

constexpr float kInverseEpsilon0F = 112.94091f;
constexpr double kTensorTolerance = 1e-10;
constexpr uint32_t kTensorIterations = 512;

using Cell = std::array<int32_t, 3>;

struct Layout {
  Cell n{};
  std::array<bool, 3> periodic{};

  // x runs fastest, then y, then z: with n = {4, 3, 2}, cell {1, 2, 1} lies at (1 * 3 + 2) * 4 + 1
  // = 21.
  size_t index(const Cell& c) const {
    return (size_t(c[2]) * size_t(n[1]) + size_t(c[1])) * size_t(n[0]) + size_t(c[0]);
  }
  // The neighbour one cell along `axis` (delta +1 or -1), wrapped on a periodic axis; -1 outside.
  int64_t neighbour(Cell c, int axis, int delta) const {
    c[axis] += delta;
    if (c[axis] < 0 || c[axis] >= n[axis]) {
      if (!periodic[axis]) return -1;
      // Adding n first keeps the remainder non-negative for a step below zero: with n = 8, -1
      // becomes 15 % 8 = 7 and 8 becomes 16 % 8 = 0.
      c[axis] = (c[axis] + n[axis]) % n[axis];
    }
    return int64_t(index(c));
  }
  // A periodic axis has no last cell, so the zero conditions built on this and on face() vanish
  // there.
  bool last(const Cell& c, int axis) const { return !periodic[axis] && c[axis] == n[axis] - 1; }
  bool face(const Cell& c, int axis) const {
    return !periodic[axis] && (c[axis] == 0 || c[axis] == n[axis] - 1);
  }
  // A magnetic component sits half a cell along the two other axes, so in the last cell of either
  // it would lie beyond the grid and is held at zero.
  bool magneticZero(const Cell& c, int comp) const {
    return last(c, (comp + 1) % 3) || last(c, (comp + 2) % 3);
  }
  // An electric component is held at zero where its own half-cell offset leaves the grid, where it
  // lies tangentially in an outer face, and where bit `comp` of the cell's conductor mask is set.
  bool electricZero(const Cell& c, int comp, uint32_t conductor) const {
    return last(c, comp) || face(c, (comp + 1) % 3) || face(c, (comp + 2) % 3) ||
           ((conductor >> comp) & 1u) != 0;
  }
};

// Absorber values of every index along each axis at the integer (0) and half (1) positions.
struct AbsorberTables {
  std::array<std::array<std::vector<std::array<float, 3>>, 2>, 3> cpml;
  std::array<std::array<std::vector<float>, 2>, 3> split;
  std::array<std::array<std::vector<float>, 2>, 3> adiabatic;
};

AbsorberTables absorberTables(const VolumeGrid& grid) {
  AbsorberTables t;
  for (int a = 0; a < 3; ++a)
    for (int h = 0; h < 2; ++h)
      for (int32_t j = 0; j < grid.size[a]; ++j) {
        if (grid.cpml) t.cpml[a][h].push_back(cpmlCoefficients(grid, j, a, h == 1));
        t.split[a][h].push_back(pmlConductivityProfile(grid, j, a, h == 1));
        t.adiabatic[a][h].push_back(adiabaticAbsorberProfile(grid, j, a, h == 1));
      }
  return t;
}

// The cells where a source's profile can weigh anything (its support widened by one cell).
std::array<std::array<int32_t, 2>, 3> sourceBox(const VolumeGrid& grid, const VolumeSource& s) {
  std::array<std::array<int32_t, 2>, 3> box{};
  for (int a = 0; a < 3; ++a) {
    const auto [low, high] = currentSupportInterval(grid, s, a);
    const double h = grid.spacing[a];
    const double first = std::floor(low / h) - 1.0, last = std::ceil(high / h) + 1.0;
    box[a] = {int32_t(std::max(first, 0.0)), int32_t(std::min(last, double(grid.size[a] - 1)))};
  }
  return box;
}

bool insideBox(const std::array<std::array<int32_t, 2>, 3>& box, const Cell& c) {
  for (int a = 0; a < 3; ++a)
    if (c[a] < box[a][0] || c[a] > box[a][1]) return false;
  return true;
}

float electricSum(const VolumeValue& v, int comp) { return v.electricA[comp] + v.electricB[comp]; }
float magneticSum(const VolumeValue& v, int comp) { return v.magneticA[comp] + v.magneticB[comp]; }

// True when none of the features listed here is in use. Only then may the half steps merge the two
// parts of a component in lossless vacuum cells.
bool plainGrid(const VolumeGrid& g) {
  return !g.cpml && g.poles == 0 && g.local.empty() && g.tensors.empty() &&
         !g.illuminationEnabled && g.sources.empty() && g.adiabatic == 0.0f;
}

bool vacuumCell(const VolumeCellMaterial& m) {
  return m.epsilon == std::array<float, 3>{1.0f, 1.0f, 1.0f} &&
         m.sigma == std::array<float, 3>{0.0f, 0.0f, 0.0f};
}

struct PoleTerms {
  double drive = 0.0;  // a_m without the susceptibility: dt / (dt + 2 tau)
  double decay = 0.0;  // A_m
};

// Trapezoidal step of a relaxation with time tau: new P = decay * P + drive * susceptibility *
// (new E + old E). With dt = 1 and tau = 2, drive is 1 / 5 = 0.2 and decay is 3 / 5 = 0.6. Entries
// past g.poles stay zero.
std::array<PoleTerms, kMaxVolumePoles> poleTerms(const VolumeGrid& g) {
  std::array<PoleTerms, kMaxVolumePoles> terms{};
  const double dt = g.dt;
  for (uint32_t m = 0; m < g.poles; ++m) {
    const double tau = g.tau[m];
    terms[m] = {dt / (dt + 2.0 * tau), (2.0 * tau - dt) / (dt + 2.0 * tau)};
  }
  return terms;
}

// Shared by both half steps of one time step. It refers to the grid and to the scratch recursion
// values without owning them, so both must outlive it.
struct StepContext {
  const VolumeGrid& grid;
  Layout layout;
  AbsorberTables tables;
  std::vector<VolumeCpmlMemory>* psi = nullptr;  // the scratch copy, or null without CPML
  float dt = 0.0f;
  bool plain = false;
};

// `out` must enter as a copy of `in`, because the old magnetic parts are read from `out` itself.
// The electric field comes from `in` and a cell writes only its own values, so the visiting order
// does not matter.
void magneticHalf(const StepContext& s, const std::vector<VolumeValue>& in,
                  std::vector<VolumeValue>& out, uint64_t step) {
  const VolumeGrid& g = s.grid;
  const Layout& L = s.layout;
  const float cdt = s.dt * kSpeedOfLightMPerNsF;
  // The incident electric field is needed at the time of the old electric field, step * dt; the
  // electric half uses a time half a step later.
  const double time = double(step) * double(g.dt);
  Cell q{};
  for (q[2] = 0; q[2] < L.n[2]; ++q[2])
    for (q[1] = 0; q[1] < L.n[1]; ++q[1])
      for (q[0] = 0; q[0] < L.n[0]; ++q[0]) {
        const size_t i = L.index(q);
        VolumeValue& v = out[i];
        for (int c = 0; c < 3; ++c) {
          for (int part = 0; part < 2; ++part) {
            // The two parts are the two terms of the curl: for c = 0, part 0 takes the y
            // derivative of component z and part 1 the z derivative of component y, with opposite
            // signs.
            const int u = part == 0 ? (c + 1) % 3 : (c + 2) % 3;
            const int w = part == 0 ? (c + 2) % 3 : (c + 1) % 3;
            const float sign = part == 0 ? -1.0f : 1.0f;
            const int64_t next = L.neighbour(q, u, +1);
            // Beyond a non-periodic end the field counts as zero.
            const float ahead = next < 0 ? 0.0f : electricSum(in[size_t(next)], w);
            float d = (ahead - electricSum(in[i], w)) / g.spacing[u];
            if (g.illuminationEnabled) d = float(d + tfsfCorrection(g, q, false, c, u, w, time));
            float m = 0.0f;
            if (g.cpml) {
              const auto& k = s.tables.cpml[u][1][size_t(q[u])];
              float& psi = part == 0 ? (*s.psi)[i].magnetic1[c] : (*s.psi)[i].magnetic2[c];
              // The recursion must advance before it is added: psi decays by k[1], gains k[0]
              // times the fresh derivative, and then joins the derivative scaled by k[2]. The loss
              // m gets no split-profile share here, since the absorption is in d.
              psi = k[1] * psi + k[0] * d;
              d = d * k[2] + psi;
            } else {
              m = s.tables.split[u][1][size_t(q[u])] * s.dt * 0.5f;
            }
            // This loss replaces the split one instead of adding to it. It sums all three axes,
            // taking half positions on the two axes across the component, and so is the same for
            // both parts.
            if (g.adiabatic != 0.0f) {
              float sum = 0.0f;
              for (int a = 0; a < 3; ++a) sum += s.tables.adiabatic[a][a != c][size_t(q[a])];
              m = s.dt * 0.5f * sum;
            }
            float& target = part == 0 ? v.magneticA[c] : v.magneticB[c];
            // The loss is centred between the old and new value, hence 1 - m above and 1 + m
            // below: with m = 0.25 and no curl, the field falls to 0.75 / 1.25 = 0.6 of its value.
            target = (sign * cdt * d + (1.0f - m) * target) / (1.0f + m);
            if (L.magneticZero(q, c)) target = 0.0f;
          }
          // Without loss both parts keep their old value with weight one, so their sum evolves the
          // same when held in part A alone. Where either axis absorbs, the parts decay differently
          // and must stay apart.
          if (s.plain && vacuumCell(g.cells[i]) &&
              s.tables.split[(c + 1) % 3][1][size_t(q[(c + 1) % 3])] == 0.0f &&
              s.tables.split[(c + 2) % 3][1][size_t(q[(c + 2) % 3])] == 0.0f) {
            v.magneticA[c] += v.magneticB[c];
            v.magneticB[c] = 0.0f;
          }
        }
      }
}

void electricHalf(const StepContext& s, const std::vector<VolumeValue>& in,
                  std::vector<VolumeValue>& out, uint64_t step,
                  std::vector<std::array<std::array<double, 3>, kMaxVolumePoles>>* poles) {
  const VolumeGrid& g = s.grid;
  const Layout& L = s.layout;
  const float cdt = s.dt * kSpeedOfLightMPerNsF;
  const double dt = s.dt;
  std::vector<std::array<float, 3>> currents;
  std::vector<std::array<std::array<int32_t, 2>, 3>> boxes;
  // Currents and boxes are the same for the whole grid, so they are worked out once per step and
  // not per cell.
  for (const VolumeSource& source : g.sources) {
    currents.push_back(sourceCurrentAtStep(g, source, step));
    boxes.push_back(sourceBox(g, source));
  }
  // With tensors present the polarization is left untouched here, because tensorStage needs its
  // old value and advances it itself.
  const bool debye = g.poles > 0 && g.tensors.empty();
  const auto terms = poleTerms(g);
  const double time = (double(step) + 0.5) * dt;
  Cell q{};
  for (q[2] = 0; q[2] < L.n[2]; ++q[2])
    for (q[1] = 0; q[1] < L.n[1]; ++q[1])
      for (q[0] = 0; q[0] < L.n[0]; ++q[0]) {
        const size_t i = L.index(q);
        const VolumeCellMaterial& mat = g.cells[i];
        VolumeValue& v = out[i];
        for (int c = 0; c < 3; ++c) {
          const float eps = mat.epsilon[c];
          const bool zero = L.electricZero(q, c, mat.conductor);
          double total = 0.0;
          for (size_t k = 0; k < g.sources.size(); ++k)
            if (insideBox(boxes[k], q))
              total += g.currentProfileWeight(g.sources[k], q, c) * double(currents[k][c]);
          for (int part = 0; part < 2; ++part) {
            const int u = part == 0 ? (c + 1) % 3 : (c + 2) % 3;
            const int w = part == 0 ? (c + 2) % 3 : (c + 1) % 3;
            const float sign = part == 0 ? 1.0f : -1.0f;
            const int64_t before = L.neighbour(q, u, -1);
            // Reads the new magnetic field from `out`, so the magnetic half must have finished for
            // the whole grid, including the wrapped neighbours of periodic axes.
            const float behind = before < 0 ? 0.0f : magneticSum(out[size_t(before)], w);
            float d = (magneticSum(out[i], w) - behind) / g.spacing[u];
            if (g.illuminationEnabled) d = float(d + tfsfCorrection(g, q, true, c, u, w, time));
            float grade = 0.0f;
            if (g.cpml) {
              const auto& k = s.tables.cpml[u][0][size_t(q[u])];
              float& psi = part == 0 ? (*s.psi)[i].electric1[c] : (*s.psi)[i].electric2[c];
              psi = k[1] * psi + k[0] * d;
              d = d * k[2] + psi;
            } else {
              grade = s.tables.split[u][0][size_t(q[u])];
            }
            // Conduction is divided by the permittivity while the absorber's grade is added
            // directly; the factor dt / 2 centres the loss in the step as in the magnetic half.
            const float loss = (mat.sigma[c] * kInverseEpsilon0F / eps + grade) * s.dt * 0.5f;
            float& target = part == 0 ? v.electricA[c] : v.electricB[c];
            const float old = part == 0 ? in[i].electricA[c] : in[i].electricB[c];
            target = (sign * cdt * d / eps + (1.0f - loss) * old) / (1.0f + loss);
            // The current is subtracted from both parts, each time with the half-step factor, so
            // their sum receives it in full.
            if (total != 0.0)
              target = float(double(target) - dt * kHalfDtOverEpsilon0PerNs * total / double(eps) /
                                                  double(1.0f + loss));
            if (zero) target = 0.0f;
          }
          if (s.plain && vacuumCell(mat) &&
              s.tables.split[(c + 1) % 3][0][size_t(q[(c + 1) % 3])] == 0.0f &&
              s.tables.split[(c + 2) % 3][0][size_t(q[(c + 2) % 3])] == 0.0f) {
            v.electricA[c] += v.electricB[c];
            v.electricB[c] = 0.0f;
          }
          if (!debye) continue;
          auto& p = (*poles)[i];
          const double old = double(in[i].electricA[c]) + double(in[i].electricB[c]);
          double sumDrive = 0.0, released = 0.0;
          for (uint32_t m = 0; m < g.poles; ++m) {
            sumDrive += terms[m].drive * double(mat.debye[m][c]);
            released += (1.0 - terms[m].decay) * p[m][c];
          }
          // Multiplying the curl result e1 by b restores the weight it had before the polarization
          // was counted. The polarization change, itself dependent on the new field, is then
          // solved for directly. With b = 2, sumDrive = 0.5, e1 = old = 1 and nothing released, e
          // = (2 - 0.5) / 2.5 = 0.6.
          const double b = double(eps) + double(mat.sigma[c]) * dt * kHalfDtOverEpsilon0PerNs;
          const double e1 = double(v.electricA[c]) + double(v.electricB[c]);
          const double e = zero ? 0.0 : (e1 * b - old * sumDrive + released) / (sumDrive + b);
          v.electricA[c] = float(e);
          v.electricB[c] = 0.0f;
          // Must follow the solution for e, as the poles are driven by the new and old field
          // together. Held edges keep zero polarization.
          for (uint32_t m = 0; m < g.poles; ++m)
            p[m][c] = zero ? 0.0
                           : (e + old) * terms[m].drive * double(mat.debye[m][c]) +
                                 terms[m].decay * p[m][c];
        }
      }
}

// The semi-implicit electric update of a grid with permittivity tensors: the edge field that
// balances the tensors against the curl update just made, with the Debye and local memories.
void tensorStage(const VolumeGrid& g, const std::vector<VolumeValue>& in,
                 std::vector<VolumeValue>& out, VolumeDebyeMemory* debye) {
  const size_t n = g.cells.size();
  bool poleTensors = false;
  // A pole with a tensor list takes its susceptibility from that list; a pole without one uses the
  // scalar values of the cells.
  for (const std::vector<CellTensor>& list : g.debye) poleTensors = poleTensors || !list.empty();
  const TensorOperator3D t = makeTensorOperator3D(g.size, std::vector<CellTensor>(g.tensors),
                                                  periodicFlags(g), conductorMasks(g));
  EdgeField3D old(n);
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c)
      old[i][c] = double(in[i].electricA[c]) + double(in[i].electricB[c]);
  EdgeField3D loss(n, {0.0, 0.0, 0.0});
  const EdgeField3D tOld = t.apply(old);
  EdgeField3D rhs = tOld;
  // Passive tensors and local terms update with their own operator.
  TensorOperator3D u;
  EdgeField3D uOld;
  const bool update = !g.conductivity.empty() || !g.local.empty() || poleTensors;
  if (update) {
    u = makeTensorOperator3D(g.size, effectiveUpdateTensors(g), periodicFlags(g), conductorMasks(g));
    uOld = u.apply(old);
  }
  const auto terms = poleTerms(g);
  const double dt = g.dt;
  for (size_t i = 0; i < n; ++i) {
    const VolumeCellMaterial& mat = g.cells[i];
    for (int c = 0; c < 3; ++c) {
      // Edges that are not free get a zero right side and keep zero loss.
      if (!t.freeEdges[i][c]) {
        rhs[i][c] = 0.0;
        continue;
      }
      const double eps = mat.epsilon[c];
      const double s = dt * kHalfDtOverEpsilon0PerNs * double(mat.sigma[c]);
      // Turns the scalar curl update back into its source term and puts it on top of the tensor
      // applied to the old field. With old = 1, eps = 2, s = 0, a curl result of 1.5 and a tensor
      // of 3 on the diagonal, the right side is 3 + 3 - 2 = 4 and the field 4 / 3: the rise of 0.5
      // shrinks by 2 / 3.
      rhs[i][c] += (double(out[i].electricA[c]) + double(out[i].electricB[c])) * (eps + s) -
                   eps * old[i][c];
      // Leaves 2 T old - U old on the right while U stands on the left, so what U adds to T acts
      // half on the old and half on the new field.
      if (update) rhs[i][c] -= uOld[i][c] - tOld[i][c];
      // With conductivity tensors the scalar loss is cancelled here and kept out of `loss`, so
      // that conduction is not counted twice beside the update operator.
      if (!g.conductivity.empty()) {
        rhs[i][c] += s * old[i][c];
      } else {
        loss[i][c] = s;
      }
      for (uint32_t m = 0; m < g.poles; ++m) {
        rhs[i][c] += (1.0 - terms[m].decay) * debye->polarization[i][m][c];
        // Tensor poles give back their stored polarization above, but their drive belongs to the
        // update operator; only scalar poles add it here and to the diagonal loss.
        if (!g.debye[m].empty()) continue;
        const double drive = terms[m].drive * double(mat.debye[m][c]);
        rhs[i][c] -= drive * old[i][c];
        loss[i][c] += drive;
      }
    }
  }
  // `debye` may be null when the grid has neither poles nor local terms; it is used only under
  // those conditions.
  if (!g.local.empty()) addLocalRelaxationCurrent(g, debye->localRelaxation, t.freeEdges, rhs);
  const TensorSolveResult3D sol =
      solveTensorConstitutive3D(update ? u : t, loss, rhs, kTensorTolerance, kTensorIterations);
  // Comes after the solve because it needs both the old and the new field, and after the
  // relaxation current was taken from the earlier memory.
  if (!g.local.empty())
    advanceLocalRelaxation(g, debye->localRelaxation, old, sol.solution, t.freeEdges);
  std::array<EdgeField3D, kMaxVolumePoles> passive;
  if (poleTensors) {
    // Tensor poles are driven by old plus new field, like the scalar ones, but the sum is needed
    // over the whole grid before the tensors are applied.
    EdgeField3D both = old;
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) both[i][c] += sol.solution[i][c];
    for (uint32_t m = 0; m < g.poles; ++m)
      if (!g.debye[m].empty()) passive[m] = applyPassiveTensors(g, g.debye[m], both);
  }
  for (size_t i = 0; i < n; ++i) {
    const VolumeCellMaterial& mat = g.cells[i];
    for (int c = 0; c < 3; ++c) {
      const double e = sol.solution[i][c];
      out[i].electricA[c] = float(e);
      out[i].electricB[c] = 0.0f;
      for (uint32_t m = 0; m < g.poles; ++m) {
        double& p = debye->polarization[i][m][c];
        const double increment = g.debye[m].empty()
                                     ? (e + old[i][c]) * terms[m].drive * double(mat.debye[m][c])
                                     : terms[m].drive * passive[m][i][c];
        p = t.freeEdges[i][c] ? terms[m].decay * p + increment : 0.0;
      }
    }
  }
}

}  // namespace

// Returns the new state and leaves `state` unchanged. CPML memory is replaced at the end, whereas
// the Debye memories advance in place, so a completed step must not be repeated with the same
// Debye memory.
std::vector<VolumeValue> stepVolumeCpu(const VolumeGrid& grid, const std::vector<VolumeValue>& state,
                                       uint64_t step, std::vector<VolumeCpmlMemory>* cpmlMemory,
                                       VolumeDebyeMemory* debyeMemory) {
  validateVolumeGrid(grid);
  const size_t n = grid.cells.size();
  if (state.size() != n) throw std::runtime_error("Invalid volume state size");
  // The recursion values advance in a copy that replaces the memory only once the whole step
  // succeeded, so that a failed tensor solve can be repeated from the same memory.
  std::vector<VolumeCpmlMemory> psi;
  if (grid.cpml) {
    if (!cpmlMemory) throw std::runtime_error("CPML requires persistent auxiliary memory");
    // Empty memory means a start from zero recursion values, at whatever step.
    psi = cpmlMemory->empty() ? std::vector<VolumeCpmlMemory>(n) : *cpmlMemory;
    if (psi.size() != n) throw std::runtime_error("Invalid CPML memory size");
  }
  if (grid.poles > 0) {
    if (!debyeMemory) throw std::runtime_error("Debye stepping requires persistent polarization state");
    // Polarization may be created only at step 0; later an empty memory fails the size check below
    // instead of silently restarting from zero.
    if (step == 0 && debyeMemory->polarization.empty()) debyeMemory->polarization.resize(n);
    if (debyeMemory->polarization.size() != n)
      throw std::runtime_error("Invalid Debye state size");
  }
  if (!grid.local.empty()) {
    if (!debyeMemory) throw std::runtime_error("Local Debye stepping requires polarization memory");
    const uint64_t records = localRelaxationStateRecords(grid);
    if (step == 0 && debyeMemory->localRelaxation.empty())
      debyeMemory->localRelaxation.resize(size_t(records));
    if (debyeMemory->localRelaxation.size() != records)
      throw std::runtime_error("Invalid local Debye state size");
  }

  StepContext context{grid, Layout{grid.size, periodicFlags(grid)}, absorberTables(grid),
                      grid.cpml ? &psi : nullptr, grid.dt, plainGrid(grid)};
  // The copy supplies the old magnetic parts that magneticHalf updates in place, while `state`
  // keeps the old electric field for the later stages.
  std::vector<VolumeValue> out = state;
  magneticHalf(context, state, out, step);
  electricHalf(context, state, out, step, debyeMemory ? &debyeMemory->polarization : nullptr);
  if (!grid.tensors.empty()) tensorStage(grid, state, out, debyeMemory);
  if (cpmlMemory && grid.cpml) *cpmlMemory = std::move(psi);
  return out;
}

}  // namespace pelk
