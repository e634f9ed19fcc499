#pragma once
#include <complex>
#include <cstddef>
#include <span>
#include <vector>

// The least-squares solve of the plane-wave fits: a column-pivoted Gram-Schmidt QR with a second
// orthogonalisation pass, so nearly parallel waves keep orthogonal directions to rounding.
namespace pelk {

// A dense complex matrix stored column after column.
struct WavefrontBasis {
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::vector<std::complex<double>> values;  // column j starts at j x rows
};

struct WavefrontSolution {
  std::vector<std::complex<double>> coefficients;  // one per column, in the columns' order
  double residual = 0.0;                           // |b - A x| / |b| with the columns as given
  double pivotRatio = 0.0;                         // largest over smallest pivot norm
};

// Relative to the first (largest) pivot norm, below which a column counts as dependent.
constexpr double kWavefrontRankTolerance = 1e-10;

// The x minimising |A x - b|. Throws std::runtime_error "Wavefront basis is rank deficient" when
// a pivot norm is not finite or not above 1e-10 of the first, std::invalid_argument when the
// sizes do not match.
WavefrontSolution solveWavefrontBasis(const WavefrontBasis& columns,
                                      std::span<const std::complex<double>> target);

}  // namespace pelk
