#pragma once
// Effective media of a cell that a plane cuts between two isotropic media: uniaxial about the
// unit normal n, tangential components mixed in parallel, the normal component in series. The
// series mix of two causal media brings relaxation times of its own; these builders give them in
// closed form for at most two. Inputs: permittivities finite in [1, 1e6], conductivities (S/m)
// and strengths in [0, 1e6], times (ns) of nonzero strengths in [1e-8, 1e8], a fraction in
// [0, 1], a normal of length at least 1e-12 (any length; it is normalised).
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>

#include "materials/causal_palette.hpp"

namespace pelk {

// A CausalMaterial of at most three terms.
struct CompactCausalMaterial {
  SymmetricTensor permittivity{};
  SymmetricTensor conductivity = kZeroTensor;  // S/m
  std::array<SymmetricTensor, 3> susceptibility = zeroTensors<3>();
  std::array<double, 3> tauNs{};
  uint32_t poleCount = 0;
};

// Two conducting media: one interfacial Debye term at most (tauNs 0: none).
struct ConductingInterface {
  SymmetricTensor permittivity{};
  SymmetricTensor conductivity = kZeroTensor;  // S/m
  SymmetricTensor susceptibility = kZeroTensor;
  double tauNs = 0.0;
};

// Vacuum: identity permittivity, no conductivity, no terms.
void initInterfaceTensor(CausalMaterial& material);

// The permittivity, conductivity and interfacial term (when it has one) of a conducting mix.
CompactCausalMaterial compactFrom(const ConductingInterface& c);

// Throws std::invalid_argument "Invalid interface pole count" for more than three terms.
CausalMaterial widenInterfaceTensor(const CompactCausalMaterial& compact);

// a is the fraction of medium A.
ConductingInterface scalarConductingInterface(double epsA, double sigmaA, double epsB,
                                              double sigmaB, glm::dvec3 n, double a);

// Two media with at most one Debye term each, both at tauNs.
CompactCausalMaterial sharedDebyeInterface(double epsA, double sigmaA, double deltaA, double epsB,
                                           double sigmaB, double deltaB, double tauNs,
                                           glm::dvec3 n, double a);

// A medium D with one Debye term and a conductivity against a plain dielectric C; f is the
// fraction of C.
CompactCausalMaterial singleDebyeConductingInterface(double epsD, double sigmaD, double deltaD,
                                                     double tauNs, double epsC, glm::dvec3 n,
                                                     double f);

}  // namespace pelk
