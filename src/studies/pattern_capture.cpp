// Sampling the far field of settled surface fields on the pattern grid and checking how well the
// grid and the power are resolved.
#include "studies/pattern_capture.hpp"
#include "model/physical_constants.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace pelk {
namespace {

// The most directions that a FarFieldProjector takes in one call.
constexpr size_t kProjectorBlock = 32768;

// Projects one complete direction grid block by block and stores the electric fields in the order
// of patternDirections, which the pattern's row and column indexing relies on.
AntennaPatternData sampledPattern(const FarFieldProjector& projector,
                                  const VolumeSurface& surface,
                                  const std::vector<VolumePhasor>& fields, double frequencyGHz,
                                  const glm::dvec3& phaseCenter, uint32_t polarIntervals,
                                  uint32_t azimuthSamples) {
  AntennaPatternData p;
  p.polarIntervals = polarIntervals;
  p.azimuthSamples = azimuthSamples;
  p.frequencyGHz = frequencyGHz;
  p.phaseCenter = phaseCenter;
  const std::vector<glm::dvec3> directions = patternDirections(polarIntervals, azimuthSamples);
  p.fields.reserve(directions.size());
  const double wavelength = freeSpaceWavelengthM(frequencyGHz);
  // The last block may be shorter: 74112 directions go out as 32768, 32768 and 8576.
  for (size_t first = 0; first < directions.size(); first += kProjectorBlock) {
    const size_t count = std::min(kProjectorBlock, directions.size() - first);
    const std::vector<VolumePhasor> block =
        projector(surface, fields, wavelength,
                  std::span<const glm::dvec3>(directions.data() + first, count), phaseCenter);
    // A missing entry would shift the fields of all later blocks onto wrong directions.
    if (block.size() != count) throw std::runtime_error("Far-field projector returned a short block");
    for (const VolumePhasor& f : block) p.fields.push_back(f.electric);
  }
  AntennaPattern::validate(p);
  return p;
}

}  // namespace

PatternCapture capturePattern(const FarFieldProjector& projector, const VolumeSurface& surface,
                              const std::vector<VolumePhasor>& fields, double frequencyGHz,
                              const glm::dvec3& phaseCenter, const glm::dvec3& origin,
                              int32_t polarIntervals) {
  if (polarIntervals != 48 && polarIntervals != 96)
    throw std::invalid_argument("Pattern capture supports48 or96 coarse polar intervals");
  if (!std::isfinite(frequencyGHz) || !(frequencyGHz > 0.0))
    throw std::invalid_argument("Invalid pattern frequency");
  const uint32_t n = uint32_t(polarIntervals);
  // Both grids are projected from the same surface fields, so their difference measures the
  // angular sampling alone.
  const AntennaPatternData coarse =
      sampledPattern(projector, surface, fields, frequencyGHz, phaseCenter, n, 2 * n);
  AntennaPatternData fine =
      sampledPattern(projector, surface, fields, frequencyGHz, phaseCenter, 2 * n, 4 * n);

  // Weighted by sin(theta), the area each fine row stands for; the poles weigh nothing.
  const std::vector<glm::dvec3> directions = patternDirections(2 * n, 4 * n);
  double d = 0.0, s = 0.0;
  for (size_t i = 0; i < directions.size(); ++i) {
    // Integer division gives the polar row, as azimuth runs fastest. With n = 48, i = 400 falls in
    // row 400 / 192 = 2, at 3.75 degrees and with weight 0.065.
    const double row = double(i / (4 * n));
    const double w = std::sin(row * std::numbers::pi / double(2 * n));
    const PatternSample c = AntennaPattern::sample(coarse, directions[i]);
    const PatternSample& f = fine.fields[i];
    // The differences are complex, so a phase mismatch counts as an error even where the
    // magnitudes agree.
    for (size_t k = 0; k < 3; ++k) {
      d += w * std::norm(f[k]);
      s += w * std::norm(c[k] - f[k]);
    }
  }
  const double power = AntennaPattern::integratePower(fine);
  const double surfaceWatts = surfacePower(surface, fields);
  // Checked before the divisions below, since d and surfaceWatts are their denominators.
  if (!(d > 0.0) || !(power > 0.0) || !std::isfinite(s) || !std::isfinite(d) ||
      !(surfaceWatts > 0.0))
    throw std::runtime_error("A radiating pattern needs finite positive outward power");

  // Moved only now because the projection and the comparison use grid coordinates; the stored
  // pattern is in world coordinates.
  fine.phaseCenter += origin;
  AntennaPattern::validate(fine);
  PatternCapture out;
  out.pattern = std::move(fine);
  out.power = power;
  // The square root makes this an error in field, not in power: s / d = 0.0001 gives 0.01.
  out.angularError = std::sqrt(s / d);
  out.fluxError = std::fabs(power - surfaceWatts) / surfaceWatts;
  return out;
}

void levelPattern(PatternCapture& capture, double powerW) {
  if (!std::isfinite(powerW) || !(powerW > 0.0) || !(capture.power > 0.0))
    throw std::runtime_error("A radiating pattern needs finite positive outward power");
  // Power grows with the square of the field, so going from 2 W to 8 W doubles each component.
  const double scale = std::sqrt(powerW / capture.power);
  for (PatternSample& f : capture.pattern.fields)
    for (std::complex<double>& c : f) c *= scale;
  // Must follow the scaling, so that a later call starts from the level the fields now have.
  capture.power = powerW;
}

}  // namespace pelk
