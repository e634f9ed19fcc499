/*
 * Turns a stored block of field samples into what a view draws: it picks the shown section, maps
 * section coordinates to world points and sample entries, interpolates between samples and colours
 * the result. planePoint, exchangeSectionEntry and the bilinear lookup take their axes and counts
 * from sectionOf, which keeps them in agreement. Colours are relative to the slice's stored peak,
 * so recountExchangeSlice has to run after the samples or their mask change. validateExchangeSlice
 * throws on a slice whose sizes, indices or settings do not fit together.
 */
#include "studies/exchange_slice.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

// Keeps the division by the peak finite when the slice holds only zero fields.
constexpr double kPeakFloor = 1e-30;
// Keeps the logarithm's argument above zero. It equals -160 dB, far below the ramp, so such a
// sample gets level 0.
constexpr double kAmplitudeFloor = 1e-8;
// The ramp spans the 40 dB below the peak, so an amplitude of a hundredth of the peak or less gets
// level 0.
constexpr double kRampDecibels = 40.0;

// The shown section: its first (u) and second (v) axes with their sample counts, and the normal
// axis with its count and the index of the shown plane.
struct Section {
  int first = 0;
  int second = 1;
  int normal = 2;
  int32_t rows = 0;
  int32_t normalCount = 1;
  int32_t index = 0;
  bool horizontal = true;
};

Section sectionOf(const ExchangeSlice& s) {
  Section section;
  // A single layer has no height to cut through, so it is shown horizontally whatever plane is
  // stored.
  if (s.layers <= 1 || s.plane == SlicePlane::xy) {
    section.rows = s.side;
    section.normalCount = s.layers;
    section.index = s.selectedLayer;
    return section;
  }
  section.horizontal = false;
  section.first = s.plane == SlicePlane::xz ? 0 : 1;
  section.second = 2;
  section.normal = s.plane == SlicePlane::xz ? 1 : 0;
  section.rows = s.layers;
  // Along x and y the box has side samples each, so a vertical section can stand at any of side
  // positions.
  section.normalCount = s.side;
  section.index = s.selectedColumn;
  return section;
}

// The sample entry of section row t and column c.
std::size_t sectionEntry(const ExchangeSlice& s, const Section& section, int32_t t, int32_t c) {
  const auto n = std::size_t(s.side);
  if (section.horizontal) return n * (n * std::size_t(s.selectedLayer) + std::size_t(t)) + c;
  // With normal y the selected column fixes the y index, otherwise the x index. For side 4,
  // selectedColumn 2, t 1 and c 3, the xz section reads entry 4 * (4 * 1 + 2) + 3 = 27 and the yz
  // section 4 * (4 * 1 + 3) + 2 = 30.
  if (section.normal == 1) return n * (n * std::size_t(t) + std::size_t(s.selectedColumn)) + c;
  return n * (n * std::size_t(t) + std::size_t(c)) + std::size_t(s.selectedColumn);
}

glm::vec4 rgba(double r, double g, double b) { return {float(r), float(g), float(b), 1.0f}; }

glm::vec4 amplitudeRamp(double t) {
  constexpr glm::dvec3 low{0.13, 0.18, 0.40};
  constexpr glm::dvec3 middle{0.13, 0.65, 0.72};
  constexpr glm::dvec3 high{0.94, 0.77, 0.35};
  const glm::dvec3 c = t < 0.5 ? low + (middle - low) * (2.0 * t)
                               : middle + (high - middle) * (2.0 * (t - 0.5));
  return rgba(c.x, c.y, c.z);
}

double electricMagnitude(const ComplexVector& e) {
  return std::hypot(std::abs(e[0]), std::abs(e[1]), std::abs(e[2]));
}

// Both comparisons are false for NaN, so a NaN setting fails the check.
bool within(double v, double low, double high) { return v >= low && v <= high; }

void require(bool rule, const char* sentence) {
  if (!rule) throw std::runtime_error(sentence);
}

}  // namespace

glm::dvec2 ExchangeSlice::planeComponents(const glm::dvec3& p) const {
  const Section section = sectionOf(*this);
  if (section.horizontal) return {p.x, p.y};
  return {section.normal == 1 ? p.x : p.y, -p.z};
}

double phaseResolvedSpacing(double wavelengthM) { return wavelengthM / 8.0; }

bool ExchangeSlice::phaseResolved() const {
  if (side <= 0 || layers <= 0) return false;
  // The coarsest sampled axis decides. With a wavelength of 0.12 m the limit is 0.015 m, so a 0.4
  // m square at side 32 (0.0125 m) passes and one at side 16 (0.025 m) does not. A single layer
  // has no vertical spacing to test.
  double spacing = std::max((high.x - low.x) / side, (high.y - low.y) / side);
  if (layers > 1) spacing = std::max(spacing, (high.z - low.z) / layers);
  return spacing <= phaseResolvedSpacing(wavelength);
}

double ExchangeSlice::sectionPosition() const {
  const Section section = sectionOf(*this);
  // A single layer lies at low.z itself, as in samplingCellCenter, and not in the middle of a
  // cell.
  if (section.horizontal && layers <= 1) return low.z;
  const int32_t count = std::max(section.normalCount, 1);
  const int32_t index = std::clamp(section.index, 0, count - 1);
  const int a = section.normal;
  // Gives the centre of the selected cell: index 1 of 4 layers between 0 and 2 m lies at 1.5 * 2 /
  // 4 = 0.75 m.
  return low[a] + (index + 0.5) * (high[a] - low[a]) / count;
}

glm::dvec3 ExchangeSlice::planePoint(double u, double v) const {
  const Section section = sectionOf(*this);
  glm::dvec3 p = low;
  p[section.normal] = sectionPosition();
  const int a = section.first;
  const int b = section.second;
  // u runs from 0 at the low edge to side at the high edge, so the first sample sits at u = 0.5.
  // The division needs a positive side.
  p[a] = low[a] + (high[a] - low[a]) * u / side;
  p[b] = low[b] + (high[b] - low[b]) * v / (section.horizontal ? side : layers);
  return p;
}

int32_t exchangeSectionRows(const ExchangeSlice& slice) { return sectionOf(slice).rows; }

int exchangeSectionNormal(const ExchangeSlice& slice) { return sectionOf(slice).normal; }

std::size_t exchangeSectionEntry(const ExchangeSlice& slice, int32_t row, int32_t column) {
  return sectionEntry(slice, sectionOf(slice), row, column);
}

glm::vec4 exchangeSliceColor(const ExchangeSlice& slice, const ComplexVector& electric,
                             const ExchangeSliceSettings& view) {
  const double peak = std::max(slice.peak, kPeakFloor);
  if (view.mode == SliceMode::waveOscillation && slice.phaseResolved()) {
    const std::complex<double> e = electric[std::clamp(int32_t(view.component), 0, 2)];
    // The real part of the phasor turned by the view's phase, relative to the peak; its sign is
    // kept for the choice of hue.
    const double f = (e.real() * std::cos(view.phase) - e.imag() * std::sin(view.phase)) / peak;
    // Halving the exponent lifts weak waves: at contrast 1 and brightness 1, a quarter of the peak
    // gives g = 0.5.
    const double g =
        std::pow(std::clamp(std::fabs(f) * slice.brightness, 0.0, 1.0), slice.contrast / 2.0);
    // At g = 0 both hues reduce to the same dark colour (25, 32, 43), so the drawing has no jump
    // where the wave changes sign.
    if (f >= 0.0) return rgba((205 * g + 25) / 255, (123 * g + 32) / 255, (17 * g + 43) / 255);
    return rgba(25.0 / 255, (143 * g + 32) / 255, (197 * g + 43) / 255);
  }
  const double a = electricMagnitude(electric);
  // At a tenth of the peak this is -20 dB and level 0.5, which is the ramp's middle colour at
  // brightness and contrast 1.
  const double decibels = 20.0 * std::log10(std::max(kAmplitudeFloor, a / peak));
  const double level = std::clamp((decibels + kRampDecibels) / kRampDecibels, 0.0, 1.0);
  return amplitudeRamp(std::pow(std::clamp(level * slice.brightness, 0.0, 1.0), slice.contrast));
}

namespace {

struct SectionCorner {
  std::size_t entry = 0;
  double weight = 0.0;
};

// The samples that the bilinear sample at (u, v) weighs, those of weight 0 left out; false when
// one of them is unavailable or (u, v) is no point of a consistent slice.
bool sectionCorners(const ExchangeSlice& slice, double u, double v,
                    std::array<SectionCorner, 4>& out, int& count) {
  count = 0;
  const Section section = sectionOf(slice);
  const std::size_t samples =
      std::size_t(std::max(slice.side, 0)) * std::size_t(std::max(slice.side, 0)) *
      std::size_t(std::max(slice.layers, 0));
  if (slice.side <= 0 || section.rows <= 0 || slice.fields.size() != samples ||
      slice.valid.size() != samples || !std::isfinite(u) || !std::isfinite(v))
    return false;
  // Samples sit at cell centres, hence the shift by a half: u = 2.75 lies between columns 2 and 3
  // with weights 0.75 and 0.25. The clamp extends the outermost samples over the half cell up to
  // the edge.
  const double s = std::clamp(u - 0.5, 0.0, double(slice.side - 1));
  const double t = std::clamp(v - 0.5, 0.0, double(section.rows - 1));
  const auto s0 = int32_t(std::floor(s));
  const auto t0 = int32_t(std::floor(t));
  const double fs = s - s0;
  const double ft = t - t0;
  const int32_t s1 = std::min(s0 + 1, slice.side - 1);
  const int32_t t1 = std::min(t0 + 1, section.rows - 1);
  const struct {
    int32_t row, column;
    double weight;
  } corners[4] = {{t0, s0, (1 - ft) * (1 - fs)},
                  {t0, s1, (1 - ft) * fs},
                  {t1, s0, ft * (1 - fs)},
                  {t1, s1, ft * fs}};
  for (const auto& corner : corners) {
    // Skipped before the mask is read, so an unavailable neighbour of weight 0 does not spoil a
    // point that lies exactly on a sample. On the last row or column this also drops the duplicate
    // corner.
    if (corner.weight <= 0.0) continue;
    const std::size_t entry = sectionEntry(slice, section, corner.row, corner.column);
    // The bound catches a selected layer beyond the stack, which would otherwise read past the
    // mask.
    if (entry >= samples || slice.valid[entry] == 0) return false;
    out[std::size_t(count++)] = {entry, corner.weight};
  }
  return true;
}

}  // namespace

bool exchangeSliceSample(const ExchangeSlice& slice, double u, double v, VolumePhasor& out) {
  out = VolumePhasor{};
  std::array<SectionCorner, 4> corners;
  int count = 0;
  if (!sectionCorners(slice, u, v, corners, count)) return false;
  VolumePhasor sum;
  for (int i = 0; i < count; ++i) {
    const VolumePhasor& p = slice.fields[corners[std::size_t(i)].entry];
    const double weight = corners[std::size_t(i)].weight;
    for (int c = 0; c < 3; ++c) {
      sum.electric[c] += weight * p.electric[c];
      sum.magnetic[c] += weight * p.magnetic[c];
    }
  }
  out = sum;
  return true;
}

int32_t smoothCellParts(int32_t side, bool smooth) {
  // A smoothed slice of side 48 is drawn as 96 parts per side, one of side 49 as 49.
  constexpr int32_t kSplitSideLimit = 48;
  return smooth && side <= kSplitSideLimit ? 2 : 1;
}

bool exchangeSliceSmoothColor(const ExchangeSlice& slice, double u, double v,
                              const ExchangeSliceSettings& view, glm::vec4& colour) {
  if (slice.phaseResolved()) {
    VolumePhasor sample;
    if (!exchangeSliceSample(slice, u, v, sample)) return false;
    colour = exchangeSliceColor(slice, sample.electric, view);
    return true;
  }
  std::array<SectionCorner, 4> corners;
  int count = 0;
  if (!sectionCorners(slice, u, v, corners, count)) return false;
  double amplitude = 0.0;
  // Neighbours of opposite phase, +1 and -1 at equal weights, give amplitude 1 here, where their
  // phasor sum would be 0.
  for (int i = 0; i < count; ++i)
    amplitude += corners[std::size_t(i)].weight *
                 electricMagnitude(slice.fields[corners[std::size_t(i)].entry].electric);
  // An unresolved slice is drawn by its amplitude alone, whatever the display mode.
  colour = exchangeSliceColor(slice, {std::complex<double>(amplitude, 0.0), 0.0, 0.0}, view);
  return true;
}

glm::dvec3 samplingCellCenter(const glm::dvec3& low, const glm::dvec3& high, int32_t side,
                              int32_t layers, int32_t i, int32_t j, int32_t k) {
  return {low.x + (i + 0.5) * (high.x - low.x) / side, low.y + (j + 0.5) * (high.y - low.y) / side,
          layers == 1 ? low.z : low.z + (k + 0.5) * (high.z - low.z) / layers};
}

double exchangeFieldMagnitude(const VolumePhasor& phasor) {
  return electricMagnitude(phasor.electric);
}

void recountExchangeSlice(ExchangeSlice& slice) {
  slice.resolved = 0;
  slice.peak = 0.0;
  // The shorter of the two lists bounds the loop, so a slice whose mask and fields differ in
  // length is not read past either end.
  const std::size_t n = std::min(slice.fields.size(), slice.valid.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (slice.valid[i] == 0) continue;
    ++slice.resolved;
    slice.peak = std::max(slice.peak, exchangeFieldMagnitude(slice.fields[i]));
  }
}

void validateExchangeSlice(const ExchangeSlice& s) {
  constexpr const char* kInvalidCache = "Invalid saved local field cache.";
  // Checked before the product below, so that negative or huge counts never reach the size
  // arithmetic.
  require(s.side >= kMinSavedSliceSide && s.side <= kMaxSliceSide && s.layers >= 1 &&
              s.layers <= kMaxSliceLayers,
          kInvalidCache);
  const std::size_t count = std::size_t(s.side) * std::size_t(s.side) * std::size_t(s.layers);
  // The side and layer limits do not imply the sample budget: 181 x 181 x 1 is 32761 and fits,
  // while 181 x 181 x 2 does not.
  require(s.fields.size() == count && s.valid.size() == count && count <= kMaxSliceSamples,
          kInvalidCache);
  require(s.selectedLayer >= 0 && s.selectedLayer < s.layers && s.selectedColumn >= 0 &&
              s.selectedColumn < s.side && s.plane >= SlicePlane::xy && s.plane <= SlicePlane::yz,
          kInvalidCache);
  require(s.wavelength > 0.0 && s.peak >= 0.0, kInvalidCache);
  require(within(s.brightness, 0.25, 2.0) && within(s.contrast, 0.5, 2.0) &&
              within(s.volumeOpacity, 0.0, 1.0),
          kInvalidCache);
  // Only z may have zero extent, as a single layer does; the negated test also rejects NaN bounds.
  for (int a = 0; a < 3; ++a)
    require(s.low[a] <= s.high[a] && (a == 2 || s.low[a] < s.high[a]),
            "Invalid saved field bounds.");
  for (const uint8_t v : s.valid) require(v <= 1, "Invalid saved field mask.");
}

}  // namespace pelk
