/*
 * Exercises the catalogue of wall materials, the fill of windows and doors, frequency-dependent
 * reference values, the one-pole fit, assembly presets and the range rules of volume materials.
 * Most tests walk a table of cases, with SCOPED_TRACE naming the failing row. Refusals are
 * compared as text through messageOf, where an empty string means nothing was thrown. Catalogue
 * rows are addressed by number (0 plasterboard, 1 brick, 2 concrete, 3 glass, 4 wood), so
 * reordering the catalogue breaks several tests at once.
 */
#include "app/app_wall_materials.hpp"
#include "materials/wall_materials.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <stdexcept>
#include <string>

#include "message_of.hpp"
#include "model/physical_constants.hpp"
#include "model/volume_material.hpp"

namespace pelk {
namespace {

// Expected for a bad catalogue index as well as for a bad frequency, so the text alone does not
// tell the two refusals apart.
constexpr const char* kRangeMessage = "Frequency outside the selected reference material's fitted range.";

TEST(WallMaterialCatalogue, EveryRowIsAPassiveLossyDielectricAndTheMetalComesAfter) {
  for (const WallMaterial& m : kWallMaterials) {
    SCOPED_TRACE(m.name);
    EXPECT_GE(m.epsilon, 1.0f);  // no material is less dense than vacuum
    EXPECT_GT(m.sigma, 0.0f);    // every building material absorbs
    EXPECT_TRUE(std::isfinite(m.sigma));
  }
  // The metal's index is one past the last row: it is not a valid subscript of kWallMaterials, and
  // the constant must move when a row is added.
  EXPECT_EQ(kIdealMetalMaterial, int32_t(kWallMaterials.size()));
}

TEST(WallMaterialCatalogue, OpeningsAreGlassWoodOrAir) {
  struct Case {
    const char* name;
    bool window, open;
    const char* material;  // catalogue name, or nullptr for air
    float thicknessM;
  };
  const Case cases[] = {{"closed window", true, false, "Glass (approx.)", 0.012f},
                        {"closed door", false, false, "Wood (approx.)", 0.04f},
                        {"open window", true, true, nullptr, 0.012f},
                        {"open door", false, true, nullptr, 0.04f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opening opening;
    opening.window = c.window;
    opening.open = c.open;
    const OpeningFill fill = openingFill(opening);
    if (c.material) {
      // ASSERT rather than EXPECT, because a negative index cast to size_t on the next line would
      // read far outside the catalogue.
      ASSERT_GE(fill.material, 0);
      EXPECT_STREQ(kWallMaterials[std::size_t(fill.material)].name, c.material);
    } else {
      EXPECT_EQ(fill.material, -1);
    }
    // Thickness follows the kind of opening and not its state: 0.012 m for a window and 0.04 m for
    // a door, open or closed, so air has a thickness too.
    EXPECT_EQ(fill.thicknessM, c.thicknessM);
  }
}

TEST(ReferenceMaterial, FittedFrequencyRangesAreInclusive) {
  struct Case {
    const char* name;
    int32_t index;
    float frequency;
    bool accepted;
  };
  // Each row has its own range, tested on a bound and just past it: brick takes 10 GHz and refuses
  // 10.01. The NaN row matters because every ordered comparison with NaN is false, so a check of
  // the form "below low or above high" would let it through.
  const Case cases[] = {
      {"brick at 10 GHz", 1, 10.0f, true},
      {"brick at 10.01 GHz", 1, 10.01f, false},
      {"brick at 1 GHz", 1, 1.0f, true},
      {"glass at 0.1 GHz", 3, 0.1f, true},
      {"glass at 0.09 GHz", 3, 0.09f, false},
      {"wood at 0.001 GHz", 4, 0.001f, true},
      {"plasterboard at 0.99 GHz", 0, 0.99f, false},
      {"concrete at 100 GHz", 2, 100.0f, true},
      {"concrete at 100.5 GHz", 2, 100.5f, false},
      {"index -1", -1, 2.4f, false},
      {"index 5", 5, 2.4f, false},
      {"infinite frequency", 4, INFINITY, false},
      {"NaN frequency", 4, NAN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The returned material is dropped, since only acceptance counts here. An exception that is
    // not a runtime_error would pass through messageOf and fail the test.
    const std::string message =
        messageOf<std::runtime_error>([&] { referenceMaterial(c.index, c.frequency); });
    EXPECT_EQ(message, c.accepted ? "" : kRangeMessage);
  }
}

TEST(ReferenceMaterial, PowerLawOfTheReferenceTable) {
  // Concrete at 1 GHz is the table's c; at 10 GHz c 10^d; brick's loss does not depend on f.
  const WallMaterial concrete1 = referenceMaterial(2, 1.0f);
  EXPECT_STREQ(concrete1.name, "Concrete (approx.)");
  EXPECT_FLOAT_EQ(concrete1.epsilon, 5.31f);
  EXPECT_FLOAT_EQ(concrete1.sigma, 0.0326f);
  // The exponent applies to the frequency in GHz: 10^0.8095 is about 6.45, which takes 0.0326 to
  // about 0.210.
  EXPECT_NEAR(referenceMaterial(2, 10.0f).sigma, 0.0326 * std::pow(10.0, 0.8095), 1e-6);
  for (float f : {1.0f, 2.4f, 5.8f, 10.0f}) EXPECT_FLOAT_EQ(referenceMaterial(1, f).sigma, 0.038f);
  // Glass far above 1 GHz, where an error in the exponent shows most: 60^1.1925 is about 132,
  // giving roughly 0.567.
  EXPECT_NEAR(referenceMaterial(3, 60.0f).sigma, 0.0043 * std::pow(60.0, 1.1925), 1e-5);
}

TEST(ReferencePoleFit, EveryRowGivesAPassiveLayerThatFollowsTheReference) {
  constexpr double kPi = 3.14159265358979323846;
  for (int32_t index = 0; index < 5; ++index) {
    SCOPED_TRACE(kWallMaterials[index].name);
    const ReferencePoleFit fit = fitReferencePole(index);
    const WallLayer& l = fit.layer;
    EXPECT_EQ(l.reference, "ITU-R P.2040-1 (2015) passive 1-pole fit, 1-7 GHz");
    EXPECT_EQ(l.thickness, 0.05f);
    EXPECT_GE(l.epsilon, 1.0f);
    EXPECT_LE(l.epsilon, 20.0f);
    EXPECT_GE(l.debyeDelta, 0.0f);
    EXPECT_LE(l.debyeDelta, 80.0f);
    EXPECT_GE(l.sigma, 0.0f);
    EXPECT_LE(l.sigma, 1.0f);
    EXPECT_EQ(l.epsilonX, 0.0f);
    EXPECT_EQ(l.epsilonY, 0.0f);
    bool trialTime = false;
    for (int k = 0; k <= 120; ++k) {
      // The relaxation time must be one of 121 trial values, 30 per decade from 0.001 ns (k = 0)
      // to 10 ns (k = 120). The comparison is exact, so the fit has to round its trial times to
      // float just as this expression does.
      trialTime = trialTime || l.debyeTauNs == static_cast<float>(std::pow(10.0, k / 30.0 - 3.0));
    }
    EXPECT_TRUE(trialTime) << l.debyeTauNs;
    EXPECT_TRUE(std::isfinite(fit.rms));

    // The fitted medium at 2.4 GHz, evaluated here with exp(-j omega t), is within the reported
    // worst errors of the reference.
    const double omega = 2.0 * kPi * 2.4;
    // Frequency in GHz and time in ns make omega tau a plain number, 0.754 for 0.05 ns. With this
    // time sign the denominator is 1 - i omega tau, so the imaginary part comes out positive and
    // counts as loss.
    const std::complex<double> chi =
        static_cast<double>(l.debyeDelta) / std::complex<double>(1.0, -omega * l.debyeTauNs);
    const WallMaterial ref = referenceMaterial(index, 2.4f);
    const double realPart = l.epsilon + chi.real();
    // Conductivity and pole both absorb, so their losses add up. The reference has conductivity
    // only, hence the single term in refLoss.
    const double lossPart = kInverseEpsilon0PerNs * l.sigma / omega + chi.imag();
    const double refLoss = kInverseEpsilon0PerNs * ref.sigma / omega;
    // Errors are relative to the reference: a ratio of 0.97 counts as 0.03. The 1e-9 absorbs
    // rounding between this evaluation and the one inside the fit.
    EXPECT_LE(std::abs(realPart / ref.epsilon - 1.0), fit.maxEpsilonError + 1e-9);
    EXPECT_LE(std::abs(lossPart / refLoss - 1.0), fit.maxLossError + 1e-9);
    // One pole and a conductivity follow these slowly varying references to a few percent.
    EXPECT_LT(fit.maxEpsilonError, 0.06);
    EXPECT_LT(fit.maxLossError, 0.1);
  }
  // Brick's constant permittivity and conductivity are the model without a pole: fitted exactly.
  const ReferencePoleFit brick = fitReferencePole(1);
  EXPECT_FLOAT_EQ(brick.layer.epsilon, 3.75f);
  EXPECT_FLOAT_EQ(brick.layer.sigma, 0.038f);
  EXPECT_EQ(brick.layer.debyeDelta, 0.0f);
  EXPECT_LT(brick.maxEpsilonError, 1e-6);
  EXPECT_LT(brick.maxLossError, 1e-6);
}

// Valid rows are 0 to 4. Since openingFill reports air as -1, an air opening has to be handled
// before a fit is requested.
TEST(ReferencePoleFit, IndexOutsideTheCatalogueIsRefused) {
  EXPECT_EQ(messageOf<std::runtime_error>([] { fitReferencePole(5); }), kRangeMessage);
  EXPECT_EQ(messageOf<std::runtime_error>([] { fitReferencePole(-1); }), kRangeMessage);
}

TEST(AssemblyPreset, LayersMaterialAndThickness) {
  Wall wall;
  // Starting values differ from those of preset 1, so a preset that left them alone would be
  // noticed.
  wall.material = 2;
  wall.thickness = 0.18f;
  applyAssemblyPreset(wall, 1);
  ASSERT_EQ(wall.layers.size(), 3u);
  EXPECT_EQ(wall.material, 0);
  EXPECT_FLOAT_EQ(wall.thickness, 0.1f);
  // The middle layer has the constants of empty space, a gap between the two outer sheets.
  EXPECT_EQ(wall.layers[1].epsilon, 1.0f);
  EXPECT_EQ(wall.layers[1].sigma, 0.0f);
  for (const WallLayer& l : wall.layers) {
    EXPECT_EQ(l.reference, "");
    EXPECT_EQ(l.debyeDelta, 0.0f);
    EXPECT_EQ(l.debyeTauNs, 0.05f);
  }

  // The same wall is reused, so the order of calls matters. Preset 0 removes the layers but keeps
  // the thickness and material that preset 1 set; the initial 0.18 m and material 2 do not return.
  applyAssemblyPreset(wall, 0);
  EXPECT_TRUE(wall.layers.empty());
  EXPECT_FLOAT_EQ(wall.thickness, 0.1f);
  EXPECT_EQ(wall.material, 0);

  applyAssemblyPreset(wall, 2);
  ASSERT_EQ(wall.layers.size(), 3u);
  EXPECT_EQ(wall.material, 1);
  EXPECT_FLOAT_EQ(wall.thickness, 0.25f);
  EXPECT_EQ(wall.layers[0].epsilon, 4.0f);
  EXPECT_EQ(wall.layers[0].sigma, 0.035f);
}

TEST(AssemblyPreset, UnknownPresetKeepsLayersButSumsThem) {
  Wall wall;
  wall.material = 3;
  wall.thickness = 0.5f;
  wall.layers.resize(2);
  wall.layers[0].thickness = 0.1f;
  wall.layers[1].thickness = 0.2f;
  // With layers present, even an unknown preset replaces the wall's thickness by their sum: 0.1 +
  // 0.2 = 0.3 instead of 0.5.
  applyAssemblyPreset(wall, 3);
  EXPECT_EQ(wall.layers.size(), 2u);
  EXPECT_EQ(wall.material, 3);
  EXPECT_FLOAT_EQ(wall.thickness, 0.3f);

  // Without layers there is nothing to sum, so the thickness must stay as it was rather than drop
  // to zero.
  Wall plain;
  plain.thickness = 0.18f;
  applyAssemblyPreset(plain, -1);
  EXPECT_TRUE(plain.layers.empty());
  EXPECT_EQ(plain.thickness, 0.18f);
}

TEST(VolumeMaterialRules, DefaultIsValidAndRangesAreEnforced) {
  const VolumeMaterial base;
  EXPECT_EQ(base.epsilon.values.x, 2.0f);
  EXPECT_EQ(base.epsilon.axis.z, 1.0f);
  EXPECT_EQ(base.conductivity.values.y, 0.0f);
  EXPECT_EQ(base.tauNs, 0.05f);
  EXPECT_NO_THROW(base.validate());

  const char* const value = "Directional material principal value is outside its passive range";
  const char* const axis = "Material rotation axis must have finite components between -1 and 1";
  const char* const rotation = "Material rotation requires a nonzero axis and angle between -180 and 180";
  const char* const tau = "Material relaxation time must be between 0.0001 and 100 ns";
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*edit)(VolumeMaterial&);
    const char* message;  // empty: accepted
  };
  // Edits are spread over permittivity, conductivity and susceptibility so that the shared value,
  // axis and rotation rules are seen to cover more than one of them. Bounds are inclusive where
  // tested: 20, -180 degrees and 0.0001 ns pass.
  const Case cases[] = {
      {"permittivity 20", [](VolumeMaterial& m) { m.epsilon.values.z = 20.0f; }, ""},
      {"permittivity below 1", [](VolumeMaterial& m) { m.epsilon.values.y = 0.99f; }, value},
      {"conductivity above 1", [](VolumeMaterial& m) { m.conductivity.values.x = 1.01f; }, value},
      {"negative susceptibility", [](VolumeMaterial& m) { m.susceptibility.values.x = -0.1f; }, value},
      {"susceptibility NaN", [](VolumeMaterial& m) { m.susceptibility.values.z = NAN; }, value},
      {"axis component 1.5", [](VolumeMaterial& m) { m.conductivity.axis.x = 1.5f; }, axis},
      {"zero axis unrotated", [](VolumeMaterial& m) { m.epsilon.axis = {0, 0, 0}; }, ""},
      {"zero axis rotated",
       [](VolumeMaterial& m) {
         // Both edits are needed for the refusal: a zero axis is accepted while the angle is zero,
         // as the case before shows.
         m.epsilon.axis = {0, 0, 0};
         m.epsilon.angle = 30.0f;
       },
       rotation},
      {"angle 181", [](VolumeMaterial& m) { m.susceptibility.angle = 181.0f; }, rotation},
      {"angle -180", [](VolumeMaterial& m) { m.susceptibility.angle = -180.0f; }, ""},
      {"tau 0.0001", [](VolumeMaterial& m) { m.tauNs = 0.0001f; }, ""},
      {"tau 0", [](VolumeMaterial& m) { m.tauNs = 0.0f; }, tau},
      {"tau 101", [](VolumeMaterial& m) { m.tauNs = 101.0f; }, tau},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh default, valid by the check above, for each case, so a refusal can only come from
    // that case's edit.
    VolumeMaterial m;
    c.edit(m);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { m.validate(); }), c.message);
  }
}

}  // namespace
}  // namespace pelk
