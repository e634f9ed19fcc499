/*
 * Checks the three tensors in turn and then the relaxation time, throwing at the first value out
 * of range, so a material that passes holds only finite numbers.
 */
#include "model/volume_material.hpp"

#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

// Both bounds are themselves allowed; NaN and infinity fail.
bool within(float x, float lo, float hi) { return std::isfinite(x) && x >= lo && x <= hi; }

void validateTensor(const PrincipalTensor& t, float lowest, float highest) {
  for (int i = 0; i < 3; ++i) {
    if (!within(t.values[i], lowest, highest)) {
      throw std::runtime_error("Directional material principal value is outside its passive range");
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (!within(t.axis[i], -1.0f, 1.0f)) {
      throw std::runtime_error(
          "Material rotation axis must have finite components between -1 and 1");
    }
  }
  // At angle 0 the axis has no effect, so an all-zero axis passes. A NaN angle compares unequal to
  // 0, enters this branch and is rejected by within().
  if (t.angle != 0.0f) {
    const bool zeroAxis = t.axis.x == 0.0f && t.axis.y == 0.0f && t.axis.z == 0.0f;
    if (zeroAxis || !within(t.angle, -180.0f, 180.0f)) {
      throw std::runtime_error(
          "Material rotation requires a nonzero axis and angle between -180 and 180");
    }
  }
}

}  // namespace

void VolumeMaterial::validate() const {
  validateTensor(epsilon, 1.0f, 20.0f);
  validateTensor(conductivity, 0.0f, 1.0f);
  validateTensor(susceptibility, 0.0f, 80.0f);
  if (!within(tauNs, 0.0001f, 100.0f)) {
    throw std::runtime_error("Material relaxation time must be between 0.0001 and 100 ns");
  }
}

}  // namespace pelk
