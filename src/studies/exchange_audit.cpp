// The energy audit of a coupled field: every projected field carries the larger of its
// quadrature and placement uncertainty, and the verdict must hold beyond those uncertainties.
#include <cmath>
#include <exception>
#include <future>
#include <glm/common.hpp>
#include <stdexcept>
#include <thread>

#include "model/physical_constants.hpp"
#include "studies/field_exchange.hpp"
#include "studies/ideal_dipole.hpp"
#include "studies/surface_projection.hpp"

namespace pelk {

namespace {

constexpr const char* kCancelled = "Energy audit cancelled";

// A field with absolute error bounds on its electric and magnetic vectors, each a bound on the
// vector norm and not on single components.
struct UncertainField {
  VolumePhasor field;
  double electric = 0.0;  // V/m
  double magnetic = 0.0;  // V/m
};

// One surface cell in a flat work list; surface and cell lead back to its slot in the contribution
// fields.
struct AuditSample {
  int surface = 0;
  uint64_t cell = 0;
  glm::dvec3 position{0.0, 0.0, 0.0};
  double area = 0.0;
};

ComplexVector difference(const ComplexVector& a, const ComplexVector& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Evaluates the capture in its own region coordinates and turns the relative errors of the
// placement audit into absolute ones by multiplying them by the field's norm.
UncertainField captureFieldWithUncertainty(const VolumeExchangeCapture& c,
                                           const ExteriorCurrentSet& currents,
                                           const glm::dvec3& w) {
  const glm::dvec3 r = w - c.origin;
  const double wavelength = freeSpaceWavelengthM(c.frequency);
  const ExteriorPlacementAudit a = exteriorPlacementAudit(currents, wavelength, r);
  UncertainField out{a.field, 0.0, 0.0};
  const auto uncertainty = [&](int which) {
    const ComplexVector& v = which == 0 ? a.field.electric : a.field.magnetic;
    const double size = exchangeVectorNorm(v);
    double u = size * a.quadratureErrors[which];
    double q = size * a.placementErrors[which];
    // A relative error can be useless where the field vanishes: zero times infinity is NaN. The
    // errors are then measured directly, as the distance of the audited field from the fields
    // projected from surfaces 0 and 2.
    if (!std::isfinite(u) || !std::isfinite(q)) {
      const VolumePhasor s0 = exteriorReceiverField(currents, 0, wavelength, r);
      const VolumePhasor s2 = exteriorReceiverField(currents, 2, wavelength, r);
      u = exchangeVectorNorm(difference(v, which == 0 ? s0.electric : s0.magnetic));
      q = exchangeVectorNorm(difference(v, which == 0 ? s2.electric : s2.magnetic));
    }
    const double larger = std::max(u, q);
    if (!std::isfinite(larger)) throw std::overflow_error("Projection uncertainty overflow");
    return larger;
  };
  out.electric = uncertainty(0);
  out.magnetic = uncertainty(1);
  return out;
}

// Fields add as phasors while error bounds add as plain sums, the worst case of the triangle
// inequality: bounds of 0.2 and 0.3 V/m give 0.5 V/m even if the fields cancel.
UncertainField capturesFieldWithUncertainty(const VolumeFieldExchange& x, const glm::dvec3& w) {
  requireExchangeCurrents(x);
  UncertainField total;
  for (std::size_t i = 0; i < x.captures.size(); ++i) {
    const UncertainField f = captureFieldWithUncertainty(x.captures[i], x.currents[i], w);
    total.field = addPhasors(total.field, f.field);
    total.electric += f.electric;
    total.magnetic += f.magnetic;
  }
  checkExchangePhasor(total.field);
  return total;
}

}  // namespace

// First finds the power the transmitter supplies against the field returned to it, then samples
// the total field on the three surfaces in parallel, and last rescores the surface balance with
// all error bounds counted against it.
GlobalEnergyResult VolumeFieldExchange::audit(const std::array<VolumeSurface, 3>& surfaces,
                                              double absorption, std::stop_token stop,
                                              std::atomic<uint64_t>* progress) const {
  if (progress) progress->store(0);
  if (stop.stop_requested()) throw std::runtime_error(kCancelled);
  if (!std::isfinite(absorption) || absorption < 0.0)
    throw std::invalid_argument("Invalid independent exchange absorption");
  GlobalEnergyInput input;
  input.surfaces = surfaces;
  const glm::dvec3 tx{double(transmitter.pos.x), double(transmitter.pos.y),
                      double(transmitter.height)};
  const UncertainField returned = capturesFieldWithUncertainty(*this, tx);
  input.sourceWork = dipoleSuppliedWork(transmitter, returned.field.electric);
  // The largest change in source work that the returned field's uncertainty can cause, with the
  // error fully aligned with the dipole moment. Pi times the frequency is half the angular
  // frequency, and 1e9 turns GHz into Hz.
  const double reaction = double(transmitter.frequency) * kPi * 1e9 * kVacuumPermittivityFPerM *
                          exchangeVectorNorm(idealDipoleMoment(transmitter)) * returned.electric;
  // The least source power consistent with that uncertainty, used below as the divisor: 10 W
  // supplied with 1 W of reaction leaves 9 W. It must be positive for the ratios to mean anything.
  const double usable = input.sourceWork - reaction;
  if (!std::isfinite(usable) || usable <= 0.0)
    throw std::runtime_error("Source reaction uncertainty exceeds supplied power; refine capture");
  input.passiveLoss = absorption;
  // The box starts as the transmitter's point and grows to take in each capture's box.
  input.supportLow = input.supportHigh = tx;
  for (const VolumeExchangeCapture& c : captures) {
    const auto [low, high] = exchangeCaptureBox(c);
    input.supportLow = glm::min(input.supportLow, low);
    input.supportHigh = glm::max(input.supportHigh, high);
  }
  std::vector<AuditSample> samples;
  input.contributions.resize(1);
  for (int k = 0; k < 3; ++k) {
    const std::vector<SurfaceCell> cells = surfaces[k].quadrature();
    // Sized before the tasks start, so they only assign to existing elements and nothing is
    // reallocated under them.
    input.contributions[0].fields[k].assign(cells.size(), VolumePhasor{});
    for (std::size_t i = 0; i < cells.size(); ++i)
      samples.push_back({k, uint64_t(i), cells[i].position, cells[i].area});
  }
  std::vector<double> uncertainty(samples.size(), 0.0);
  const uint32_t tasks = exchangeAuditTaskCount(std::thread::hardware_concurrency());
  // Task i writes only samples i, i + tasks, ...: no element is written twice.
  const auto work = [&](uint32_t first) {
    for (std::size_t a = first; a < samples.size(); a += tasks) {
      if (stop.stop_requested()) throw std::runtime_error(kCancelled);
      const AuditSample& s = samples[a];
      const UncertainField g = capturesFieldWithUncertainty(*this, s.position);
      const VolumePhasor total = addPhasors(g.field, idealDipolePhasor(transmitter, s.position));
      checkExchangePhasor(total);
      input.contributions[0].fields[s.surface][s.cell] = total;
      // Bounds the change in the product of E and H when both are off by their errors; the
      // dipole's own field is given none. With norms of 10 and errors of 0.1 the bracket is 1 + 1
      // + 0.01 = 2.01.
      const double u = (exchangeVectorNorm(total.electric) * g.magnetic +
                        exchangeVectorNorm(total.magnetic) * g.electric + g.electric * g.magnetic) *
                       s.area / kTwiceFreeSpaceImpedanceOhm;
      if (!std::isfinite(u)) throw std::overflow_error("Power uncertainty overflow");
      uncertainty[a] = u;
      if (progress) progress->fetch_add(1);
    }
  };
  std::vector<std::future<void>> running;
  // The tasks refer to locals of this function. Futures from std::async wait in their destructors,
  // and this vector is declared after those locals, so the tasks end before the locals go even
  // when an exception leaves early.
  for (uint32_t i = 0; i < tasks; ++i) running.push_back(std::async(std::launch::async, work, i));
  std::exception_ptr failure;
  // Every future is waited for before anything is rethrown; of several failures the one from the
  // lowest task number is kept.
  for (std::future<void>& f : running) try {
      f.get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  if (failure) std::rethrow_exception(failure);
  if (stop.stop_requested()) throw std::runtime_error(kCancelled);
  GlobalEnergyResult result = globalEnergyFromSurfaces(input);
  std::array<double, 3> u{};
  for (std::size_t a = 0; a < samples.size(); ++a) u[samples[a].surface] += uncertainty[a];
  const std::array<double, 3>& p = result.powers;
  // These replace the plain ratios with pessimistic ones: the errors enlarge the numerator and
  // shrink the divisor. A mismatch of 0.05 W with u[1] = 0.02, reaction 0.03 and 10 W usable
  // scores 0.01.
  result.balance = (std::fabs(absorption + p[1] - input.sourceWork) + u[1] + reaction) / usable;
  result.quadratureSpread = (std::fabs(p[1] - p[0]) + u[1] + u[0]) / usable;
  result.placementSpread = (std::fabs(p[1] - p[2]) + u[1] + u[2]) / usable;
  // The first condition asks for net outward power that stays nonnegative even at the lower end of
  // its error range.
  result.passed = p[1] >= u[1] && result.balance <= kGlobalBalanceTolerance &&
                  result.quadratureSpread <= kGlobalSpreadTolerance &&
                  result.placementSpread <= kGlobalSpreadTolerance;
  return result;
}

}  // namespace pelk
