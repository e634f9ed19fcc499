#pragma once
// Interface cells of isotropic media with several Debye terms. The series mix has one
// interfacial relaxation per conduction or relaxation process of the media (at most nine): the
// eigenvalues of a small symmetric matrix built from one mode per process. The inputs have the
// ranges of the closed-form builders (dispersive_interface.hpp); a is the fraction of A.
#include <glm/vec3.hpp>

#include <array>
#include <vector>

#include "materials/causal_palette.hpp"

namespace pelk {

constexpr int kMaxInterfaceModes = 9;
using InterfaceMatrix = std::array<std::array<double, kMaxInterfaceModes>, kMaxInterfaceModes>;

// One Debye term of an isotropic medium: strength delta at tauNs.
struct DebyeTerm {
  double delta = 0.0;
  double tauNs = 0.0;
};

struct DebyeSpectrumMedium {
  double permittivity = 1.0;
  double conductivity = 0.0;  // S/m
  std::vector<DebyeTerm> terms;  // at most eight
};

struct SingleDebyeMedium {
  double permittivity = 1.0;
  double conductivity = 0.0;  // S/m
  double delta = 0.0;
  double tauNs = 0.0;
};

// Cyclic Jacobi on the leading k x k block of a symmetric matrix (k <= 9), in place: the
// diagonal ends as the eigenvalues, the first k columns of the result are the eigenvectors.
// Throws std::runtime_error "Dispersive interface eigensystem did not converge".
InterfaceMatrix interfaceEigensystem(InterfaceMatrix& matrix, int k);

// The processes coupled by a series mix: rate beta (1/ns) and coupling weight alpha of each.
struct InterfaceModes {
  int count = 0;
  std::array<double, kMaxInterfaceModes> beta{};
  std::array<double, kMaxInterfaceModes> alpha{};
};

// The interfacial relaxations of the modes over the mixture permittivity w: the eigenvectors of
// alpha alpha^T / w + diag(beta) and, per eigenvector column, its relaxation rate (1/ns).
struct InterfaceRelaxations {
  InterfaceMatrix vectors{};
  std::array<double, kMaxInterfaceModes> rate{};
};
InterfaceRelaxations interfaceRelaxations(const InterfaceModes& modes, double w);

CausalMaterial twoTimeDebyeInterface(const SingleDebyeMedium& mediumA,
                                     const SingleDebyeMedium& mediumB, glm::dvec3 n, double a);

CausalMaterial debyeSpectrumInterface(const DebyeSpectrumMedium& mediumA,
                                      const DebyeSpectrumMedium& mediumB, glm::dvec3 n, double a);

}  // namespace pelk
