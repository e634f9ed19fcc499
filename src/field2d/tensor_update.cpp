// The in-plane faces of a TE step with coupled tensor permittivity: (T + diag lambda) x = r over
// all faces at once, T the staggered operator of the cell tensors.
#include "field2d/electromagnetic_frame.hpp"
#include "materials/tensor_operator.hpp"

namespace pelk {
namespace {

constexpr double kSolveTolerance = 1e-10;
constexpr int32_t kSolveIterations = 256;

// One face's Debye terms with the pole strengths averaged over its two cells.
struct FacePoles {
  float beta[kMaxFieldPoles] = {};
  double sum = 0.0;   // sum of beta
  double term = 0.0;  // sum of (1 - decay) P - beta x0
};

FacePoles facePoles(const EmFrame& F, float* const* polarization, size_t k, size_t other,
                    float x0) {
  FacePoles f;
  for (int32_t l = 0; l < F.poles; ++l) {
    const float strength = (F.strength[4 * k + l] + F.strength[4 * other + l]) / 2.0f;
    f.beta[l] = strength * F.poleDrive[l];
    f.sum += f.beta[l];
    f.term += double(F.poleRelease[l] * polarization[l][k]) - double(f.beta[l]) * x0;
  }
  return f;
}

}  // namespace

void solveTensorFaces(const EmFrame& F) {
  const int32_t n = F.n;
  const size_t count = size_t(n) * size_t(n);
  const std::vector<glm::vec4>& permittivity = F.study->permittivity;
  auto conductor = [&](size_t k) { return F.scalar[2 * k] <= 0.0f; };
  std::vector<PlanTensor> tensors(count);
  std::vector<EdgeConstraint> mask(count);
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      const size_t k = size_t(j) * n + i;
      tensors[k] = {permittivity[k].x, permittivity[k].y, permittivity[k].z};
      mask[k].xFree = j + 1 < n && !conductor(k) && !conductor(k + n);
      mask[k].yFree = i + 1 < n && !conductor(k) && !conductor(k + 1);
    }
  }
  const TensorOperatorGrid grid = makeTensorOperatorGrid(n, std::move(tensors), std::move(mask));
  const EdgeVector diagonal = grid.preconditioner();
  EdgeVector x0(count);
  for (size_t k = 0; k < count; ++k) x0[k] = {F.p[k], F.q[k]};
  const EdgeVector applied = grid.apply(x0);

  const bool cpml = F.cpml != nullptr;
  EdgeVector loss(count), rhs(count);
  std::vector<FacePoles> polesP(count), polesQ(count);
  // The face of cell k towards cell `other`: absorber slot, drive courant x difference, the
  // polarizations of its component; a free face also gets its row of the solve.
  auto face = [&](size_t k, size_t other, int slot, float courant, float* const* polarization,
                  float x, bool free, double applied, double diagonal, FacePoles& poles,
                  double& lossOut, double& rhsOut) {
    const float d0 = (F.a[other] + F.b[other]) - (F.a[k] + F.b[k]);
    const float d = cpml ? stretch<true>(F, d0, slot, k) : d0;
    poles = facePoles(F, polarization, k, other, x);
    if (!free) return;
    const double s = (double(permittivity[k].w) + double(permittivity[other].w)) / 4.0 +
                     double(F.graded[4 * k + slot]) * diagonal / 2.0;
    lossOut = s + poles.sum;
    rhsOut = applied - s * double(x) + double(courant * d) + poles.term;
  };
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      const size_t k = size_t(j) * n + i;
      if (j + 1 < n) {
        face(k, k + size_t(n), 2, -F.cy, F.poleP, F.p[k], grid.mask[k].xFree, applied[k].x,
             diagonal[k].x, polesP[k], loss[k].x, rhs[k].x);
      }
      if (i + 1 < n) {
        face(k, k + 1, 3, F.cx, F.poleQ, F.q[k], grid.mask[k].yFree, applied[k].y, diagonal[k].y,
             polesQ[k], loss[k].y, rhs[k].y);
      }
    }
  }

  const TensorSolveResult solved =
      solveTensorConstitutive(grid, loss, rhs, kSolveTolerance, kSolveIterations);
  for (size_t k = 0; k < count; ++k) {
    const float p = grid.mask[k].xFree ? float(solved.solution[k].x) : 0.0f;
    const float q = grid.mask[k].yFree ? float(solved.solution[k].y) : 0.0f;
    // Faces held at zero relax their polarizations towards zero; the top row's p and the last
    // column's q are no faces and keep theirs.
    const bool hasP = k + size_t(n) < count, hasQ = (k + 1) % size_t(n) != 0;
    for (int32_t l = 0; l < F.poles; ++l) {
      if (hasP) F.poleP[l][k] = polesP[k].beta[l] * (p + F.p[k]) + F.poleDecay[l] * F.poleP[l][k];
      if (hasQ) F.poleQ[l][k] = polesQ[k].beta[l] * (q + F.q[k]) + F.poleDecay[l] * F.poleQ[l][k];
    }
    F.p[k] = p;
    F.q[k] = q;
  }
}

}  // namespace pelk
