/*
 * Checks tensorEigenvalues against tensors built from known eigenvalues, given directly or turned
 * onto oblique axes; a nonfinite entry must be refused.
 */
#include "materials/symmetric_tensor.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <stdexcept>

#include "message_of.hpp"

namespace pelk {
namespace {

// R diag(values) R^T for the orthonormal axes u, v, u x v.
SymmetricTensor turned(std::array<double, 3> values, glm::dvec3 u, glm::dvec3 v) {
  u = glm::normalize(u);
  // Gram-Schmidt removes the part of v along u, so v may be any direction not parallel to u.
  v = glm::normalize(v - glm::dot(u, v) * u);
  const glm::dvec3 w = glm::cross(u, v);
  SymmetricTensor t = kZeroTensor;
  addScaled(t, outerProduct(u), values[0]);
  addScaled(t, outerProduct(v), values[1]);
  addScaled(t, outerProduct(w), values[2]);
  return t;
}

TEST(SymmetricTensor, EigenvaluesAscendWhateverTheAxes) {
  struct Case {
    const char* name;
    SymmetricTensor tensor;
    std::array<double, 3> values;
  };
  const Case cases[] = {
      {"diagonal", {2.0, 5.0, 3.0, 0.0, 0.0, 0.0}, {2.0, 3.0, 5.0}},
      {"zero", kZeroTensor, {0.0, 0.0, 0.0}},
      {"turned", turned({7.0, 1.5, 4.0}, {1, 2, 3}, {-2, 0.5, 1}), {1.5, 4.0, 7.0}},
      {"turned, indefinite", turned({-2e-3, 1e3, 0.0}, {0, 1, 1}, {1, 0, 0.2}), {-2e-3, 0.0, 1e3}},
      {"uniaxial", uniaxialTensor(glm::normalize(glm::dvec3{1, -1, 2}), 2.0, 9.0), {2.0, 2.0, 9.0}},
      {"tiny", turned({1e-200, 3e-200, 2e-200}, {1, 1, 0}, {0, 0, 1}), {1e-200, 2e-200, 3e-200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::array<double, 3> values = tensorEigenvalues(c.tensor);
    // The tolerance scales with the largest value, so the zero tensor has to come out exactly
    // zero. The tiny case is allowed only 3e-213, although squares of 1e-200 underflow to zero in
    // double.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(values[i], c.values[i], 1e-13 * std::abs(c.values[2]));
  }
  EXPECT_EQ(messageOf<std::invalid_argument>([] {
              tensorEigenvalues({1.0, 1.0, 1.0, 0.0, NAN, 0.0});
            }),
            "Nonfinite dielectric tensor");
}

}  // namespace
}  // namespace pelk
