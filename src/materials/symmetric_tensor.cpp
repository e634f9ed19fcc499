/*
 * Arithmetic on symmetric 3 x 3 tensors held as six components, with an iterative eigenvalue
 * solver. The componentwise functions loop over kTensorComponents, while the products with vectors
 * use each stored off-diagonal value for both of its mirrored matrix entries. The functions share
 * no state.
 */
#include "materials/symmetric_tensor.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

constexpr int kMaxEigenRotations = 32;
constexpr double kOffDiagonalFloor = 1e-15;

}  // namespace

bool isIsotropic(const SymmetricTensor& t) {
  return t.xx == t.yy && t.yy == t.zz && t.xy == 0.0 && t.xz == 0.0 && t.yz == 0.0;
}

bool equalTensors(const SymmetricTensor& p, const SymmetricTensor& q) {
  for (auto c : kTensorComponents) {
    if (!(p.*c == q.*c)) return false;
  }
  return true;
}

bool allFinite(const SymmetricTensor& t) {
  for (auto c : kTensorComponents) {
    if (!std::isfinite(t.*c)) return false;
  }
  return true;
}

// A NaN component is passed over, because std::max(m, NaN) keeps m; allFinite is the test that
// detects it.
double largestAbsComponent(const SymmetricTensor& t) {
  double m = 0.0;
  for (auto c : kTensorComponents) m = std::max(m, std::abs(t.*c));
  return m;
}

void addScaled(SymmetricTensor& sum, const SymmetricTensor& term, double scale) {
  for (auto c : kTensorComponents) sum.*c += scale * (term.*c);
}

SymmetricTensor scaledTensor(const SymmetricTensor& t, double scale) {
  SymmetricTensor r = t;
  for (auto c : kTensorComponents) r.*c *= scale;
  return r;
}

SymmetricTensor tensorDifference(const SymmetricTensor& a, const SymmetricTensor& b) {
  return tensorMixture(a, 1.0, b, -1.0);
}

SymmetricTensor tensorMixture(const SymmetricTensor& first, double a,
                              const SymmetricTensor& second, double b) {
  SymmetricTensor r;
  for (auto c : kTensorComponents) r.*c = a * (first.*c) + b * (second.*c);
  return r;
}

glm::dvec3 tensorTimesVector(const SymmetricTensor& t, const glm::dvec3& v) {
  return {t.xx * v.x + t.xy * v.y + t.xz * v.z, t.xy * v.x + t.yy * v.y + t.yz * v.z,
          t.xz * v.x + t.yz * v.y + t.zz * v.z};
}

double normalComponent(const SymmetricTensor& t, const glm::dvec3& v) {
  const glm::dvec3 tv = tensorTimesVector(t, v);
  return v.x * tv.x + v.y * tv.y + v.z * tv.z;
}

SymmetricTensor outerProduct(const glm::dvec3& v) {
  return {v.x * v.x, v.y * v.y, v.z * v.z, v.x * v.y, v.x * v.z, v.y * v.z};
}

SymmetricTensor uniaxialTensor(const glm::dvec3& n, double t, double m) {
  // Equal values are isotropic whatever the normal; this keeps them exact.
  if (t == m) return isotropicTensor(t);
  // With n = (1, 0, 0), t = 2 and m = 5 the result is xx = 5, yy = zz = 2 and zero off-diagonals.
  const double d = m - t;
  return {(1.0 - n.x * n.x) * t + n.x * n.x * m,
          (1.0 - n.y * n.y) * t + n.y * n.y * m,
          (1.0 - n.z * n.z) * t + n.z * n.z * m,
          d * n.x * n.y,
          d * n.x * n.z,
          d * n.y * n.z};
}

std::array<double, 3> tensorEigenvalues(const SymmetricTensor& t) {
  if (!allFinite(t)) throw std::invalid_argument("Nonfinite dielectric tensor");
  double a[3][3] = {{t.xx, t.xy, t.xz}, {t.xy, t.yy, t.yz}, {t.xz, t.yz, t.zz}};
  double scale = 0.0;
  for (auto& row : a) {
    for (double v : row) scale = std::max(scale, std::abs(v));
  }
  // The zero tensor has to leave here, since the next step divides by scale.
  if (scale == 0.0) return {0.0, 0.0, 0.0};
  for (auto& row : a) {
    for (double& v : row) v /= scale;
  }
  constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int rotation = 0; rotation < kMaxEigenRotations; ++rotation) {
    int p = 0, q = 1;
    for (const auto& pair : kPairs) {
      if (std::abs(a[pair[0]][pair[1]]) > std::abs(a[p][q])) p = pair[0], q = pair[1];
    }
    const double apq = a[p][q];
    // The entries were divided by the largest one, so this floor is relative to the size of the
    // tensor.
    if (std::abs(apq) < kOffDiagonalFloor) break;
    // This angle makes the rotated (p, q) entry vanish. For diagonal entries 1 and 1 with 0.5
    // between them, theta is pi / 4 and the diagonal becomes 0.5 and 1.5.
    const double theta = 0.5 * std::atan2(2.0 * apq, a[q][q] - a[p][p]);
    const double c = std::cos(theta), s = std::sin(theta);
    const double app = a[p][p], aqq = a[q][q];
    a[p][p] = c * c * app - 2.0 * s * c * apq + s * s * aqq;
    a[q][q] = s * s * app + 2.0 * s * c * apq + c * c * aqq;
    // Set to exact zero rather than computed, so rounding leaves nothing behind in the entry just
    // removed.
    a[p][q] = a[q][p] = 0.0;
    // The indices sum to 3, so this is the one the rotation leaves alone: the pair (0, 2) gives 1.
    // Its two couplings still mix and may become nonzero again, hence the repeated rotations.
    const int r = 3 - p - q;
    const double arp = a[r][p], arq = a[r][q];
    a[r][p] = a[p][r] = c * arp - s * arq;
    a[r][q] = a[q][r] = s * arp + c * arq;
  }
  std::array<double, 3> values{a[0][0] * scale, a[1][1] * scale, a[2][2] * scale};
  // Callers rely on this order, reading the first value as the smallest and the last as the
  // largest.
  std::sort(values.begin(), values.end());
  return values;
}

}  // namespace pelk
