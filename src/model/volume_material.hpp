#pragma once
#include <glm/vec3.hpp>

namespace pelk {

// A principal tensor: three principal values along axes rotated by `angle` degrees about `axis`.
struct PrincipalTensor {
  glm::vec3 values{0.0f, 0.0f, 0.0f};
  glm::vec3 axis{0.0f, 0.0f, 1.0f};
  float angle = 0.0f;
};

// The material of a wall or object in the local 3D volume.
struct VolumeMaterial {
  PrincipalTensor epsilon{{2.0f, 2.0f, 2.0f}};
  PrincipalTensor conductivity{};  // S/m
  PrincipalTensor susceptibility{};
  float tauNs = 0.05f;

  // Throws std::runtime_error with the rule's sentence. Defined beside the material's JSON form,
  // in the project-file layer.
  void validate() const;
};

}  // namespace pelk
