#pragma once
#include <array>
#include <complex>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "platform/crypto.hpp"
#include "studies/lattice_flux.hpp"
#include "studies/material_loss.hpp"
#include "studies/surface_projection.hpp"

// What a finished two-channel scattering study of one object keeps for later evaluation.
namespace pelk {

// The measurement and energy surfaces of a capture with both channels' fields on them, at the
// lattice flux samples of their boxes.
struct ScatteringChannels {
  VolumeSurface surface;
  std::array<VolumeSurface, 3> energySurfaces{};  // reference, doubled, placement
  glm::dvec3 spacing{0.0, 0.0, 0.0};              // m, of the lattice
  std::array<std::vector<LatticeFluxValue>, 2> surfaceFlux;  // scattered field
  std::array<std::vector<VolumePhasor>, 2> energyPhasors;    // total field, auditFluxSamples
};

// One kept incidence of an object: its loss model and both channels' loss samples.
struct ScatteringCapture {
  MaterialLossModel lossModel;  // continuous convention, at the carrier
  std::array<std::vector<std::complex<double>>, 2> lossSamples;
  glm::dvec3 phaseCenter{0.0, 0.0, 0.0};  // world m
  glm::dvec3 direction{0.0, 0.0, 0.0};    // incident, unit
  std::array<ComplexVector, 2> polarizations{};
  double frequency = 0.0;  // GHz
  double timeStep = 0.0;   // ns
  std::optional<ScatteringChannels> channels;
  Sha256Digest materialSignature{};

  // The two loss models are identical (floating values compared with ==).
  bool matches(const ScatteringCapture& other) const;
};

// The scattered field of both channels on the three exterior surfaces (world coordinates), kept
// for receivers near the object; the leading member is what the exterior projection reads.
struct VolumeScatteringExteriorModes {
  ExteriorFieldSet fields;
  glm::dvec3 phaseCenter{0.0, 0.0, 0.0};  // world m
  glm::dvec3 incidence{0.0, 0.0, 0.0};    // unit
  std::array<ComplexVector, 2> polarizations{};
  double frequency = 0.0;  // GHz
  Sha256Digest materialSignature{};
};

}  // namespace pelk
