#pragma once
// Interface cells of anisotropic media: the exact laminate of two media whose permittivity,
// conductivity and Debye susceptibilities are full symmetric tensors. In a frame whose first axis
// is the unit normal n, with <f> = a f_A + (1 - a) f_B:
//   eps_nn = 1 / <1 / eps_nn>,  eps_nt = eps_nn <eps_nt / eps_nn>,
//   eps_tt = <eps_tt - eps_tn eps_nt / eps_nn> + <eps_tn / eps_nn> eps_nn <eps_nt / eps_nn>.
#include <glm/vec3.hpp>

#include <vector>

#include "materials/causal_palette.hpp"
#include "materials/dispersive_interface.hpp"

namespace pelk {

struct DebyePole {
  SymmetricTensor susceptibility = kZeroTensor;
  double tauNs = 0.0;
};

struct TensorDebyeMedium {
  SymmetricTensor permittivity{};
  SymmetricTensor conductivity = kZeroTensor;  // S/m
  std::vector<DebyePole> terms;                // at most eight
};

// One input of conductingInterfaceTensor: finite, eigenvalues in [lower, 1e6] (lower 1 for a
// permittivity, 0 for a conductivity) up to a relative 1e-12. Throws std::invalid_argument.
void checkConductingTensor(const SymmetricTensor& tensor, double lower);

// Two non-dispersive tensor media; a is the fraction of A. One interfacial term at most.
ConductingInterface conductingInterfaceTensor(const SymmetricTensor& epsA,
                                              const SymmetricTensor& sigmaA,
                                              const SymmetricTensor& epsB,
                                              const SymmetricTensor& sigmaB, glm::dvec3 n,
                                              double a);

// Two tensor media with up to eight Debye terms each; a is the fraction of A.
CausalMaterial tensorDebyeInterface(const TensorDebyeMedium& mediumA,
                                    const TensorDebyeMedium& mediumB, glm::dvec3 n, double a);

}  // namespace pelk
