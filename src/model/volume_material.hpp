#pragma once
#include <glm/vec3.hpp>

namespace pelk {

// A principal tensor: three principal values along axes rotated by `angle` degrees about `axis`.
struct PrincipalTensor {
  glm::vec3 values{0.0f, 0.0f, 0.0f};
  glm::vec3 axis{0.0f, 0.0f, 1.0f};
  float angle = 0.0f;
};

// The material of a wall or object in the local 3D volume (its functions live in src/materials/;
// its check beside it).
struct VolumeMaterial {
  PrincipalTensor epsilon{{2.0f, 2.0f, 2.0f}};
  PrincipalTensor conductivity{};  // S/m
  PrincipalTensor susceptibility{};
  float tauNs = 0.05f;

  // Throws std::runtime_error unless every principal value lies in its passive range
  // (permittivity 1..20, conductivity 0..1 S/m, susceptibility 0..80), every axis component in
  // -1..1, every rotation has a nonzero axis and an angle in -180..180, and tauNs in 0.0001..100.
  void validate() const;
};

}  // namespace pelk
