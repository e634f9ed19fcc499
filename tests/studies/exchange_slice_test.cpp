/*
 * Checks how a sampled stack of field layers is cut, interpolated, coloured and validated. Most
 * tests start from a small stack with a linear field, whose value at a sample spells out its
 * column, row and layer, so that a wrong index shows in the number. The sections share one set of
 * coordinates counted in cells, with sample centres at halves. Colours depend on the slice's peak,
 * which a recount derives from the valid samples.
 */
#include "studies/exchange_slice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "message_of.hpp"

namespace pelk {
namespace {

// Four samples per side over 2 m x 4 m, two layers over 1 m; Ex of sample (k, j, i) is
// k + 10 j + 100 i, a linear field that bilinear sampling reproduces exactly, and Hz its negative.
ExchangeSlice linearSlice() {
  // Cells are 0.5 m along x, 1 m along y and 0.5 m in height, with the first sample at (0.25, 0.5,
  // 0.25).
  ExchangeSlice s;
  s.low = {0.0, 0.0, 0.0};
  s.high = {2.0, 4.0, 1.0};
  s.side = 4;
  s.layers = 2;
  s.wavelength = 0.125;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) {
        VolumePhasor p;
        p.electric[0] = {k + 10.0 * j + 100.0 * i, 0.0};
        // The magnetic ramp sits in the imaginary part and the electric one in the real part, so a
        // mix-up of the parts or of the fields cannot go unnoticed.
        p.magnetic[2] = {0.0, -(k + 10.0 * j + 100.0 * i)};
        s.fields.push_back(p);
        s.valid.push_back(1);
      }
  return s;
}

// The first section coordinate runs along x, or along y for the YZ plane; the second runs along y
// on a horizontal plane and along height otherwise. Coordinate 2 is thus x = 2 x 0.5 = 1.0, or y =
// 2.0 on YZ. selectedColumn picks a row on XZ: row 3 lies at y = 3.5. On the vertical planes the
// height component comes back with its sign turned.
TEST(ExchangeSlice, SectionsPlacePointsAndComponents) {
  struct Case {
    const char* name;
    SlicePlane plane;
    int32_t selectedLayer, selectedColumn;
    double position;
    glm::dvec3 point;  // of section coordinates (2, 1)
    glm::dvec2 components;  // of (1, 2, 3)
  };
  using enum SlicePlane;
  const Case cases[] = {
      {"horizontal layer 1", xy, 1, 0, 0.75, {1.0, 1.0, 0.75}, {1.0, 2.0}},
      {"XZ at row 3", xz, 0, 3, 3.5, {1.0, 3.5, 0.5}, {1.0, -3.0}},
      {"YZ at column 0", yz, 0, 0, 0.25, {0.25, 2.0, 0.5}, {2.0, -3.0}},
      {"column beyond the side is clamped", yz, 0, 9, 1.75, {1.75, 2.0, 0.5}, {2.0, -3.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExchangeSlice s = linearSlice();
    s.plane = c.plane;
    s.selectedLayer = c.selectedLayer;
    s.selectedColumn = c.selectedColumn;
    EXPECT_DOUBLE_EQ(s.sectionPosition(), c.position);
    const glm::dvec3 p = s.planePoint(2.0, 1.0);
    for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(p[a], c.point[a]) << "axis " << a;
    EXPECT_EQ(s.planeComponents({1.0, 2.0, 3.0}), c.components);
  }
}

// With one layer there is no half-cell offset in height: the plane is at low.z. Cells are 0.25 m
// wide here, so (0.5, 3.5) becomes (0.125, 0.875).
TEST(ExchangeSlice, OneLayerIsOnlyTheHorizontalPlaneAtItsBaseHeight) {
  ExchangeSlice s;
  s.low = {0.0, 0.0, 1.2};
  s.high = {1.0, 1.0, 1.2};
  s.side = 4;
  s.plane = SlicePlane::yz;  // ignored with one layer
  s.selectedColumn = 3;
  EXPECT_EQ(s.sectionPosition(), 1.2);
  EXPECT_EQ(s.planePoint(0.5, 3.5), glm::dvec3(0.125, 0.875, 1.2));
  EXPECT_EQ(s.planeComponents({1.0, 2.0, 3.0}), glm::dvec2(1.0, 2.0));
}

TEST(ExchangeSlice, BilinearSamplingOfEachSection) {
  struct Case {
    const char* name;
    SlicePlane plane;
    int32_t selectedLayer, selectedColumn;
    double u, v, ex;
  };
  using enum SlicePlane;
  // A sample's index is its coordinate minus one half: u = 1.75 is column 1.25 and v = 2.5 is row
  // 2, which on layer 1 gives 1.25 + 20 + 100. On the XZ case v = 1.0 falls halfway between the
  // two layers and adds 50. Positions outside the centres take the value of the nearest edge
  // sample.
  const Case cases[] = {
      {"horizontal between columns", xy, 1, 0, 1.75, 2.5, 1.25 + 20 + 100},
      {"horizontal clamped below the first sample", xy, 0, 0, -5.0, 0.2, 0.0},
      {"XZ between columns and layers", xz, 0, 2, 2.0, 1.0, 1.5 + 20 + 50},
      {"YZ clamped above the last layer", yz, 0, 3, 0.5, 2.0, 3 + 0 + 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExchangeSlice s = linearSlice();
    s.plane = c.plane;
    s.selectedLayer = c.selectedLayer;
    s.selectedColumn = c.selectedColumn;
    VolumePhasor out;
    ASSERT_TRUE(exchangeSliceSample(s, c.u, c.v, out));
    EXPECT_NEAR(out.electric[0].real(), c.ex, 1e-12);
    EXPECT_NEAR(out.magnetic[2].imag(), -c.ex, 1e-12);
  }
}

TEST(ExchangeSlice, NothingIsInterpolatedAcrossAnUnavailableSample) {
  ExchangeSlice s = linearSlice();
  s.selectedLayer = 1;
  s.valid[4 * (4 * 1 + 2) + 2] = 0;  // column 2, row 2, layer 1
  struct Case {
    const char* name;
    double u, v;
    bool available;
  };
  // u = 1.6 is column 1.1, so the masked column 2 has a weight of 0.1 and that is enough to
  // refuse. u = 1.5 is column 1 exactly; the masked neighbour has no weight and the sample stands.
  // v = 1.9 is row 1.4 and reaches row 2.
  const Case cases[] = {
      {"small weight on the unavailable corner", 1.6, 2.5, false},
      {"at the unavailable sample", 2.5, 2.5, false},
      {"exact hit beside it", 1.5, 2.5, true},
      {"on the row below, reaching up to it", 2.5, 1.9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumePhasor out;
    // Filled beforehand to show that a refusal clears the output instead of leaving the caller's
    // old values in it.
    out.electric[1] = {7.0, 7.0};
    EXPECT_EQ(exchangeSliceSample(s, c.u, c.v, out), c.available);
    if (!c.available) { EXPECT_EQ(out.electric[0], std::complex<double>(0.0, 0.0)); }
    if (!c.available) { EXPECT_EQ(out.electric[1], std::complex<double>(0.0, 0.0)); }
  }
}

TEST(ExchangeSlice, PhaseResolvedAtAnEighthOfTheWavelength) {
  ExchangeSlice s;
  s.low = {0.0, 0.0, 1.0};
  // 0.75 m over 6 columns is exactly 0.125 m, an eighth of a 1 m wavelength, and the limit itself
  // still counts as resolved. The coarsest spacing decides; height joins in once there are several
  // layers.
  s.high = {0.75, 0.5, 1.0};
  s.side = 6;  // 0.125 m along x
  s.wavelength = 1.0;
  EXPECT_TRUE(s.phaseResolved());
  s.wavelength = 0.999;
  EXPECT_FALSE(s.phaseResolved());
  s.wavelength = 1.0 / 0.999;  // finer wave detail asked for
  EXPECT_TRUE(s.phaseResolved());
  s.layers = 2;
  s.high.z = 1.5;  // 0.25 m between layers
  EXPECT_FALSE(s.phaseResolved());
}

glm::vec4 rgb(double r, double g, double b) { return {float(r), float(g), float(b), 1.0f}; }

// Strength is placed on a scale of 40 dB below the peak: with a peak of 2, a field of 0.2 is 20 dB
// down and lands in the middle, on teal. Brightness 2 lifts that middle to the top, and contrast 2
// lowers it to a quarter, halfway between navy and teal. Wave colours follow the sign of one
// component at the given phase, so half a period turns crest into trough.
TEST(ExchangeSlice, ColoursOfTheDisplayModes) {
  const double pi = std::numbers::pi;
  const glm::vec4 navy = rgb(0.13, 0.18, 0.40), teal = rgb(0.13, 0.65, 0.72),
                  amber = rgb(0.94, 0.77, 0.35);
  struct Case {
    const char* name;
    SliceMode mode;
    double wavelength;  // the slice has 1 m between rows: resolved from 8 m
    float brightness, contrast;
    ComplexVector e;
    double phase;
    glm::vec4 colour;
  };
  using enum SliceMode;
  const Case cases[] = {
      {"strength at the peak", signalStrength, 8.0, 1, 1, {{{0, 0}, {0, 0}, {2, 0}}}, 0, amber},
      {"strength 20 dB below", signalStrength, 8.0, 1, 1, {{{0.2, 0}, {0, 0}, {0, 0}}}, 0, teal},
      {"strength 40 dB below", signalStrength, 8.0, 1, 1, {{{0, 0}, {0, 0.02}, {0, 0}}}, 0, navy},
      {"contrast 2 at 20 dB below", signalStrength, 8.0, 1, 2, {{{0.2, 0}, {0, 0}, {0, 0}}}, 0,
       rgb(0.13, 0.415, 0.56)},
      {"brightness 2 at 20 dB below", energyFlow, 8.0, 2, 1, {{{0.2, 0}, {0, 0}, {0, 0}}}, 0,
       amber},
      {"wave crest", waveOscillation, 8.0, 1, 1, {{{0, 0}, {0, 0}, {2, 0}}}, 0,
       rgb(230 / 255.0, 155 / 255.0, 60 / 255.0)},
      {"wave trough half a period on", waveOscillation, 8.0, 1, 1, {{{0, 0}, {0, 0}, {2, 0}}}, pi,
       rgb(25 / 255.0, 175 / 255.0, 240 / 255.0)},
      {"wave of another component is zero", waveOscillation, 8.0, 1, 1,
       {{{2, 0}, {0, 0}, {0, 0}}}, 0,
       rgb(25 / 255.0, 32 / 255.0, 43 / 255.0)},
      {"wave on a coarse slice shows strength", waveOscillation, 0.125, 1, 1,
       {{{0, 0}, {0, 0}, {2, 0}}}, 0, amber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExchangeSlice s = linearSlice();
    // Reduced to one flat layer, so that layer spacing plays no part and the 1 m rows alone decide
    // whether the wave can be drawn.
    s.layers = 1;
    s.high.z = 0.0;
    s.peak = 2.0;
    s.wavelength = c.wavelength;
    s.brightness = c.brightness;
    s.contrast = c.contrast;
    ExchangeSliceSettings view;
    view.mode = c.mode;
    view.phase = c.phase;
    const glm::vec4 got = exchangeSliceColor(s, c.e, view);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.colour[i], 1e-6) << "channel " << i;
  }
}

TEST(ExchangeSlice, SliceWithoutUsableSamplesStillHasColours) {
  ExchangeSlice s = linearSlice();
  for (uint8_t& v : s.valid) v = 0;
  // The peak drops to zero while sample 5 still holds a field of 11, so scaling by the peak
  // without a guard would divide by zero.
  recountExchangeSlice(s);
  EXPECT_EQ(s.resolved, 0u);
  EXPECT_EQ(s.peak, 0.0);
  for (SliceMode mode : {SliceMode::signalStrength, SliceMode::waveOscillation}) {
    ExchangeSliceSettings view;
    view.mode = mode;
    const glm::vec4 c = exchangeSliceColor(s, s.fields[5].electric, view);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(c[i]));
  }
}

TEST(ExchangeSlice, RecountTakesOnlyResolvedSamples) {
  ExchangeSlice s = linearSlice();
  // Stale values, to show that the recount starts afresh instead of adding to what is there.
  // Without the last sample, 133, the next largest is 132.
  s.resolved = 999;
  s.peak = 1e9;
  s.valid.back() = 0;  // the largest sample, 3 + 30 + 100
  recountExchangeSlice(s);
  EXPECT_EQ(s.resolved, 31u);
  EXPECT_EQ(s.peak, 2 + 30 + 100);
  VolumePhasor big;
  big.electric = {{{3e300, 4e300}, {0, 0}, {0, 0}}};
  EXPECT_DOUBLE_EQ(exchangeFieldMagnitude(big), 5e300);  // no overflow of the squares
}

// Each change touches a slice that is otherwise valid, and the message tells which group of checks
// caught it. A selected column beyond the side is refused here, although the section methods clamp
// it when drawing.
TEST(ExchangeSlice, StoredSliceChecks) {
  const std::string cache = "Invalid saved local field cache.";
  const std::string bounds = "Invalid saved field bounds.";
  struct Case {
    const char* name;
    std::function<void(ExchangeSlice&)> change;
    std::string message;
  };
  const Case cases[] = {
      {"as sampled", [](ExchangeSlice&) {}, ""},
      {"two samples per side", [](ExchangeSlice& s) {
         // Two layers of 2 x 2 samples need 8 entries, so the samples and the mask shrink along
         // with the side.
         s.side = 2;
         s.fields.resize(8);
         s.valid.resize(8);
       }, ""},
      {"one sample per side", [](ExchangeSlice& s) { s.side = 1; }, cache},
      {"65 layers", [](ExchangeSlice& s) { s.layers = 65; }, cache},
      {"31 samples", [](ExchangeSlice& s) { s.fields.resize(31); }, cache},
      {"mask shorter than the samples", [](ExchangeSlice& s) { s.valid.pop_back(); }, cache},
      {"layer beyond the stack", [](ExchangeSlice& s) { s.selectedLayer = 2; }, cache},
      {"column beyond the side", [](ExchangeSlice& s) { s.selectedColumn = 4; }, cache},
      {"plane 3", [](ExchangeSlice& s) { s.plane = SlicePlane(3); }, cache},
      {"no wavelength", [](ExchangeSlice& s) { s.wavelength = 0.0; }, cache},
      {"negative peak", [](ExchangeSlice& s) { s.peak = -1.0; }, cache},
      {"brightness 0.2", [](ExchangeSlice& s) { s.brightness = 0.2f; }, cache},
      {"contrast 2.5", [](ExchangeSlice& s) { s.contrast = 2.5f; }, cache},
      {"opacity above 1", [](ExchangeSlice& s) { s.volumeOpacity = 1.5f; }, cache},
      {"empty x extent", [](ExchangeSlice& s) { s.high.x = s.low.x; }, bounds},
      {"flat stack", [](ExchangeSlice& s) { s.high.z = s.low.z; }, ""},
      {"upside-down stack", [](ExchangeSlice& s) { s.high.z = -1.0; }, bounds},
      {"mask byte 2", [](ExchangeSlice& s) { s.valid[3] = 2; }, "Invalid saved field mask."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExchangeSlice s = linearSlice();
    c.change(s);
    EXPECT_EQ(messageOf([&] { validateExchangeSlice(s); }), c.message);
  }
}

}  // namespace
}  // namespace pelk
