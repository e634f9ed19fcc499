#pragma once
#include <complex>
#include <vector>

#include "studies/lattice_flux.hpp"
#include "studies/surface_quadrature.hpp"

// Power as a Hermitian form over the complex amplitudes (a0, a1) of two incident channels.
namespace pelk {

struct ChannelPowerForm {
  double q0 = 0.0;  // channel 0 alone
  double q1 = 0.0;  // channel 1 alone
  double cr = 0.0;  // cross term, real and imaginary part
  double ci = 0.0;

  // q0 |a0|^2 + q1 |a1|^2 + 2 Re(conj(a0) (cr + i ci) a1). Throws std::invalid_argument for a
  // non-finite amplitude, std::overflow_error for a non-finite value.
  double value(std::complex<double> a0, std::complex<double> a1) const;
};

// The form of a power functional P from its values on channel 0, channel 1, ch0 + ch1 and
// ch0 + i ch1.
ChannelPowerForm channelPowerForm(double q0, double q1, double sumPower, double quadraturePower);

// ch0 + w ch1, field by field.
std::vector<VolumePhasor> superpose(const std::vector<VolumePhasor>& ch0,
                                    const std::vector<VolumePhasor>& ch1, std::complex<double> w);
std::vector<std::complex<double>> superpose(const std::vector<std::complex<double>>& ch0,
                                            const std::vector<std::complex<double>>& ch1,
                                            std::complex<double> w);
std::vector<LatticeFluxValue> superpose(const std::vector<LatticeFluxValue>& ch0,
                                        const std::vector<LatticeFluxValue>& ch1,
                                        std::complex<double> w);

// The form of P over two channels of fields: P applied to each, to their sum and to ch0 + i ch1.
template <typename Field, typename Power>
ChannelPowerForm superposedPowerForm(const std::vector<Field>& ch0, const std::vector<Field>& ch1,
                                     double q0, double q1, const Power& power) {
  return channelPowerForm(q0, q1, power(superpose(ch0, ch1, {1.0, 0.0})),
                          power(superpose(ch0, ch1, {0.0, 1.0})));
}

// The largest |x^H Q x| / (x^H R x) over every channel mix x. Throws std::invalid_argument for a
// non-finite form or a reference without positive definite interacting power,
// std::overflow_error for a non-finite result.
double coherentEnergyBound(const ChannelPowerForm& residual, const ChannelPowerForm& reference);

}  // namespace pelk
