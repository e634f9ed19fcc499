#pragma once
#include <glm/vec3.hpp>

#include <array>

namespace pelk {

// A symmetric 3 x 3 material tensor: the diagonal, then xy, xz, yz. Default: the identity.
struct SymmetricTensor {
  double xx = 1.0;
  double yy = 1.0;
  double zz = 1.0;
  double xy = 0.0;
  double xz = 0.0;
  double yz = 0.0;

  bool operator==(const SymmetricTensor&) const = default;
};

constexpr SymmetricTensor kZeroTensor{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

// The six components in storage order, for loops over them.
constexpr double SymmetricTensor::*kTensorComponents[6] = {
    &SymmetricTensor::xx, &SymmetricTensor::yy, &SymmetricTensor::zz,
    &SymmetricTensor::xy, &SymmetricTensor::xz, &SymmetricTensor::yz};

template <size_t N>
constexpr std::array<SymmetricTensor, N> zeroTensors() {
  std::array<SymmetricTensor, N> tensors{};
  for (SymmetricTensor& t : tensors) t = kZeroTensor;
  return tensors;
}

constexpr SymmetricTensor isotropicTensor(double value) {
  return {value, value, value, 0.0, 0.0, 0.0};
}

// xx = yy = zz and the off-diagonal components exactly zero.
bool isIsotropic(const SymmetricTensor& t);
// Component by component (so -0 equals +0 and NaN equals nothing).
bool equalTensors(const SymmetricTensor& p, const SymmetricTensor& q);
bool allFinite(const SymmetricTensor& t);
double largestAbsComponent(const SymmetricTensor& t);

// sum += scale x term, component by component.
void addScaled(SymmetricTensor& sum, const SymmetricTensor& term, double scale);
SymmetricTensor scaledTensor(const SymmetricTensor& t, double scale);
SymmetricTensor tensorDifference(const SymmetricTensor& a, const SymmetricTensor& b);
// a x first + b x second.
SymmetricTensor tensorMixture(const SymmetricTensor& first, double a,
                              const SymmetricTensor& second, double b);

glm::dvec3 tensorTimesVector(const SymmetricTensor& t, const glm::dvec3& v);
// v^T T v.
double normalComponent(const SymmetricTensor& t, const glm::dvec3& v);
// v v^T.
SymmetricTensor outerProduct(const glm::dvec3& v);

// t (I - n n^T) + m n n^T for a unit normal n: value t along the plane, m along n.
SymmetricTensor uniaxialTensor(const glm::dvec3& n, double t, double m);

// The three eigenvalues in ascending order, by at most 32 Jacobi rotations of the largest
// off-diagonal entry on the tensor scaled by its largest component. Throws
// std::invalid_argument "Nonfinite dielectric tensor" for a non-finite component.
std::array<double, 3> tensorEigenvalues(const SymmetricTensor& t);

}  // namespace pelk
