#pragma once
#include <array>

#include "radio/diffraction.hpp"
#include "studies/scattering_response.hpp"

namespace pelk {

struct DocumentState;
struct LocalVolumeState;

// Evaluations of a finished capture at the plan's receivers and links, and keeping the capture as a
// scattering object; each reports in its section's status.
void evaluateScatteringLink(LocalVolumeState& localVolume, const DocumentState& document);
void evaluateScatteringReceiver(LocalVolumeState& localVolume, const DocumentState& document);
void evaluateScatteringNetwork(LocalVolumeState& localVolume, const DocumentState& document);

// The plane wave that the preview's controls describe on the captured response: amplitude A,
// mix angle chi and relative phase delta (degrees) over the two channel polarizations,
// A (cos chi e0 + sin chi exp(i delta) e1), made transverse to `direction`.
ScatteringIncidence scatteringPreviewIncidence(const ScatteringResponse& response,
                                               const glm::dvec3& direction,
                                               const std::array<ComplexVector, 2>& polarizations,
                                               float mixDeg, float phaseDeg, float amplitude);

}  // namespace pelk
