// The reference step's tensor stage: the edge field that balances the permittivity tensors against
// the curl update just made, solved to a tolerance, with the Debye and local memories.
#include "volume/passive_tensors.hpp"
#include "volume/tensor_operator_3d.hpp"
#include "volume/volume_constants.hpp"
#include "volume_engine/reference_rows.hpp"

namespace pelk {
namespace {

constexpr double kTensorTolerance = 1e-10;
constexpr uint32_t kTensorIterations = 512;

}  // namespace

void referenceTensorStage(const VolumeGrid& g, const std::vector<VolumeValue>& in,
                          std::vector<VolumeValue>& out, VolumeDebyeMemory* debye) {
  const size_t n = g.cells.size();
  bool poleTensors = false;
  for (const std::vector<CellTensor>& list : g.debye) poleTensors = poleTensors || !list.empty();
  const TensorOperator3D t = makeTensorOperator3D(g.size, std::vector<CellTensor>(g.tensors),
                                                  periodicFlags(g), conductorMasks(g));
  // The field before the step comes from in, since out already holds the curl update.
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
  // With any of these terms the solve uses u in place of t, and the right-hand side is adjusted to
  // match.
  const bool update = !g.conductivity.empty() || !g.local.empty() || poleTensors;
  if (update) {
    u = makeTensorOperator3D(g.size, effectiveUpdateTensors(g), periodicFlags(g), conductorMasks(g));
    uOld = u.apply(old);
  }
  const auto terms = referencePoleTerms(g);
  const double dt = g.dt;
  for (size_t i = 0; i < n; ++i) {
    const VolumeCellMaterial& mat = g.cells[i];
    for (int c = 0; c < 3; ++c) {
      // Edges that are not free get a zero right-hand side here and zero polarization below.
      if (!t.freeEdges[i][c]) {
        rhs[i][c] = 0.0;
        continue;
      }
      const double eps = mat.epsilon[c];
      const double s = dt * kHalfDtOverEpsilon0PerNs * double(mat.sigma[c]);
      // Undoes the scalar division of the curl update, leaving the curl and source terms minus s *
      // old. With eps = 2, s = 0.5, old = 0.5 and an updated field of 1, this adds 2.5 - 1 = 1.5.
      rhs[i][c] += (double(out[i].electricA[c]) + double(out[i].electricB[c])) * (eps + s) -
                   eps * old[i][c];
      // Turns the starting T old into 2 T old - U old, the old-field side of a trapezoidal step
      // whose new-field side is U.
      if (update) rhs[i][c] -= uOld[i][c] - tOld[i][c];
      // With conductivity tensors the scalar loss must not count as well: its s * old is added
      // back and loss gets no s. Otherwise s stays on the diagonal of the solve.
      if (!g.conductivity.empty()) {
        rhs[i][c] += s * old[i][c];
      } else {
        loss[i][c] = s;
      }
      for (uint32_t m = 0; m < g.poles; ++m) {
        rhs[i][c] += (1.0 - terms[m].decay) * debye->polarization[i][m][c];
        // A pole with its own tensors has no scalar drive here; its old-field share comes through
        // uOld.
        if (!g.debye[m].empty()) continue;
        const double drive = terms[m].drive * double(mat.debye[m][c]);
        rhs[i][c] -= drive * old[i][c];
        loss[i][c] += drive;
      }
    }
  }
  // Must read the local memory before advanceReferenceLocalPoles changes it.
  if (debye) addReferenceLocalCurrent(g, *debye, t.freeEdges, rhs);
  // Pole and local memories change only after this solve, so an exception from it leaves them
  // ready for a repeat.
  const TensorSolveResult3D sol =
      solveTensorConstitutive3D(update ? u : t, loss, rhs, kTensorTolerance, kTensorIterations);
  if (debye) advanceReferenceLocalPoles(g, *debye, old, sol.solution, t.freeEdges);
  std::array<EdgeField3D, kMaxVolumePoles> passive;
  // Tensor poles are driven by old plus new field, like the scalar ones, so their increment has to
  // wait for the solution.
  if (poleTensors) {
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
        // The scalar or tensor increment joins the decayed previous value, the same recursion as
        // in referencePoles.
        p = t.freeEdges[i][c] ? terms[m].decay * p + increment : 0.0;
      }
    }
  }
}

}  // namespace pelk
