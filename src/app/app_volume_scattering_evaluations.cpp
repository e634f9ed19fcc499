// The kept scattering captures against the current project: the link from one emitter through
// the current capture, the scattered field of the preview's polarization at the receiver, and
// the coupled objects. Each replaces its result and reports a failure in its own text.
#include "app/app_volume_scattering_evaluations.hpp"

#include <cmath>
#include <exception>
#include <numbers>
#include <source_location>
#include <stdexcept>

#include "app/document_state.hpp"
#include "app/error_report.hpp"
#include "app/local_volume_state.hpp"
#include "app/volume_scattering_state.hpp"
#include "studies/scattering_study.hpp"

namespace pelk {
namespace {

// Radians per degree: 45 degrees times this is about 0.785.
constexpr double kDegrees = std::numbers::pi / 180.0;

// The project's receiver (x, y, height), or the refusal when it has none.
glm::dvec3 projectReceiver(const Project& project) {
  if (!project.hasReceiver) throw std::runtime_error(kPlaceReceiverFirst);
  const glm::vec3& r = project.currentReceiver.position;
  return {double(r.x), double(r.y), double(r.z)};
}

// Called inside the evaluations' try blocks, so the refusal thrown here ends up as the section's
// status text and the study behind it is not started.
void requireEmitter(const Project& project) {
  if (project.emitterCount() == 0) throw std::runtime_error(kPlaceEmitterFirst);
}

}  // namespace

// The two controls become complex weights of the channel polarizations. With amplitude 1, mix 45
// and phase 90 degrees, c0 is about 0.707 and c1 about 0.707i: equal parts a quarter period apart.
// With mix 0 the second channel drops out and the phase has no effect.
ScatteringIncidence scatteringPreviewIncidence(const ScatteringResponse& response,
                                               const glm::dvec3& direction,
                                               const std::array<ComplexVector, 2>& polarizations,
                                               float mixDeg, float phaseDeg, float amplitude) {
  ScatteringIncidence incidence;
  incidence.frequency = response.frequency;
  incidence.direction = direction;
  incidence.position = response.phaseCenter;
  const double chi = double(mixDeg) * kDegrees;
  const std::complex<double> c0 = double(amplitude) * std::cos(chi);
  const std::complex<double> c1 =
      double(amplitude) * std::sin(chi) * std::polar(1.0, double(phaseDeg) * kDegrees);
  ComplexVector e{};
  for (int i = 0; i < 3; ++i) e[i] = c0 * polarizations[0][i] + c1 * polarizations[1][i];
  // d is real, so removing d (d . E) from E removes it from both parts at once.
  const std::complex<double> along = direction.x * e[0] + direction.y * e[1] + direction.z * e[2];
  // The result is transverse only for a `direction` of unit length: what stays along it is `along`
  // times (1 - |direction|^2), which is zero at length 1.
  for (int i = 0; i < 3; ++i) incidence.field[i] = e[i] - along * direction[i];
  return incidence;
}

void evaluateScatteringLink(LocalVolumeState& localVolume, const DocumentState& document) {
  ScatteringStudyState& p = localVolume.scatteringStudy;
  // Read before the reset below, because it decides about scrolling: the first result brings the
  // panel to the results, while a repeated evaluation leaves the scroll position alone.
  const bool shown = p.linkResult.has_value();
  p.linkResult.reset();
  p.linkStatus.clear();
  // Without a capture there is nothing to evaluate. The result and the status both stay empty, so
  // this case shows no error.
  if (!p.response) return;
  try {
    const Project& project = document.project;
    requireEmitter(project);
    // The optional was emptied above and is filled only when the whole expression succeeds, so a
    // missing receiver or a failing study leaves no result beside the error text.
    p.linkResult =
        scatteringLink(project, p.transmitterIndex, *p.response, projectReceiver(project),
                       scatteringBackground(p.linkThroughWalls));
    if (!shown) p.scrollToResults = true;
  } catch (const std::exception& failure) {
    p.linkStatus = reportError(failure.what(), std::source_location::current());
  }
}

void evaluateScatteringReceiver(LocalVolumeState& localVolume, const DocumentState& document) {
  LocalVolumeState& v = localVolume;
  ScatteringStudyState& p = v.scatteringStudy;
  const bool shown = p.receiverResult.has_value();
  p.receiverResult.reset();
  p.receiverStatus.clear();
  if (!p.response) return;
  try {
    const Project& project = document.project;
    // The incidence is built anew from the present mix, phase and amplitude. A change of these
    // controls therefore needs another evaluation, not another capture.
    const ScatteringIncidence incidence =
        scatteringPreviewIncidence(*p.response, v.scattering->direction,
                                   v.scattering->polarizations, p.mix, p.relativePhase,
                                   p.amplitude);
    const glm::dvec3 receiver = projectReceiver(project);
    // Both branches take the same incidence and receiver and fill the same result; `fullField`
    // only selects which field of the response is read.
    p.receiverResult = p.fullField
                           ? p.response->exteriorReceiverField(project, incidence, receiver)
                           : p.response->farReceiverField(project, incidence, receiver);
    if (!shown) p.scrollToResults = true;
  } catch (const std::exception& failure) {
    p.receiverStatus = reportError(failure.what(), std::source_location::current());
  }
}

void evaluateScatteringNetwork(LocalVolumeState& localVolume, const DocumentState& document) {
  ScatteringStudyState& p = localVolume.scatteringStudy;
  p.networkResult.reset();
  p.networkStatus.clear();
  // The coupled objects come from `p.objects`, so unlike the two evaluations above this one runs
  // without a current capture.
  try {
    const Project& project = document.project;
    requireEmitter(project);
    p.networkResult =
        scatteringNetwork(project, p.transmitterIndex, p.objects, projectReceiver(project),
                          scatteringBackground(p.exteriorWalls));
    // A scroll to the results may still be pending from another evaluation. It is withdrawn so
    // that the panel has one target, and this one is requested on every success, not just the
    // first.
    p.scrollToResults = false;
    p.scrollToObjects = true;
  } catch (const std::exception& failure) {
    p.networkStatus = reportError(failure.what(), std::source_location::current());
  }
}

}  // namespace pelk
