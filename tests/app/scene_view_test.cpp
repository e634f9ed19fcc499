/*
 * Checks that sceneRenderView passes the display settings in ViewSettings on to the
 * SceneRenderView it returns. Each row of a table changes one setting on a default ViewSettings,
 * and the converted view is read back at the matching field and compared with the view converted
 * from untouched defaults. The coverage palette comes last and by itself, because it reaches the
 * view through a variable outside ViewSettings. That variable outlives the test, so it is set only
 * after the table has run and is put back at the end.
 */
#include "app/scene_view.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "interface/skin.hpp"

namespace pelk {
namespace {

TEST(SceneRenderView, CarriesEveryDisplaySettingTheSceneReads) {
  struct Case {
    // Used only to label a failure; the rows are told apart by their lambdas.
    const char* name;
    // Must move the setting off its default, or the row fails even when the setting is carried.
    // The materials row sets false, for instance, so it relies on a default of true.
    std::function<void(ViewSettings&)> change;
    // One return type serves flags, counts, floats and enums: a bool reads as 0 or 1, and a float
    // widens to double without loss. A scoped enum has no implicit conversion, so such a field
    // needs a cast like the one in the section row.
    std::function<double(const SceneRenderView&)> read;
  };
  // Nothing enumerates the fields of ViewSettings, so a new setting is covered only once it has a
  // row here.
  const Case cases[] = {
      {"reveal interior", [](ViewSettings& v) { v.revealInterior = true; },
       [](const SceneRenderView& s) { return s.mesh.revealInterior; }},
      {"lower front walls", [](ViewSettings& v) { v.rendering.lowerFrontWalls = true; },
       [](const SceneRenderView& s) { return s.mesh.lowerFrontWalls; }},
      {"cutaway", [](ViewSettings& v) { v.cutaway = true; },
       [](const SceneRenderView& s) { return s.mesh.cutaway; }},
      {"field", [](ViewSettings& v) { v.field = true; },
       [](const SceneRenderView& s) { return s.mesh.field; }},
      {"field selected only", [](ViewSettings& v) { v.fieldSettings.selectedOnly = true; },
       [](const SceneRenderView& s) { return s.mesh.fieldSelectedOnly; }},
      {"probes", [](ViewSettings& v) { v.probes = true; },
       [](const SceneRenderView& s) { return s.mesh.probes; }},
      {"second probe", [](ViewSettings& v) { v.secondProbe = true; },
       [](const SceneRenderView& s) { return s.mesh.secondProbe; }},
      {"probe point", [](ViewSettings& v) { v.probePoints[1].y = 9.0f; },
       [](const SceneRenderView& s) { return s.mesh.probePoints[1].y; }},
      {"architectural volume", [](ViewSettings& v) { v.architecturalVolume = true; },
       [](const SceneRenderView& s) { return s.architecturalVolume; }},
      {"radio map", [](ViewSettings& v) { v.radioMap = true; },
       [](const SceneRenderView& s) { return s.radioMap; }},
      {"radio map opacity", [](ViewSettings& v) { v.radioMapSettings.opacity = 0.9f; },
       [](const SceneRenderView& s) { return s.radioMapSettings.opacity; }},
      {"raised field", [](ViewSettings& v) { v.fieldSettings.raised = true; },
       [](const SceneRenderView& s) { return s.fieldRaised; }},
      {"field relief", [](ViewSettings& v) { v.fieldSettings.relief = 0.8f; },
       [](const SceneRenderView& s) { return s.fieldRelief; }},
      {"height slice", [](ViewSettings& v) { v.heightSlice = true; },
       [](const SceneRenderView& s) { return s.heightSlice; }},
      {"slice height", [](ViewSettings& v) { v.sliceHeight = 2.0f; },
       [](const SceneRenderView& s) { return s.sliceHeight; }},
      {"scene palette", [](ViewSettings& v) { v.scenePalette = ScenePalette::cool; },
       [](const SceneRenderView& s) { return s.scenePalette; }},
      {"detailed materials", [](ViewSettings& v) { v.rendering.materials = false; },
       [](const SceneRenderView& s) { return s.materials; }},
      {"wave style", [](ViewSettings& v) { v.rendering.style = WaveStyle::presentation; },
       [](const SceneRenderView& s) { return s.style; }},
      {"ambient depth", [](ViewSettings& v) { v.rendering.depth = 0.2f; },
       [](const SceneRenderView& s) { return s.depth; }},
      {"ambient", [](ViewSettings& v) { v.ambient = false; },
       [](const SceneRenderView& s) { return s.ambient; }},
      {"waves visible", [](ViewSettings& v) { v.visible = false; },
       [](const SceneRenderView& s) { return s.visible; }},
      {"clean", [](ViewSettings& v) { v.clean = true; },
       [](const SceneRenderView& s) { return s.clean; }},
      {"inspect", [](ViewSettings& v) { v.inspect = true; },
       [](const SceneRenderView& s) { return s.inspect; }},
      {"reflected", [](ViewSettings& v) { v.reflected = false; },
       [](const SceneRenderView& s) { return s.reflected; }},
      {"direct", [](ViewSettings& v) { v.direct = false; },
       [](const SceneRenderView& s) { return s.direct; }},
      {"path limit", [](ViewSettings& v) { v.pathLimit = 7; },
       [](const SceneRenderView& s) { return s.pathLimit; }},
      {"minimum path power", [](ViewSettings& v) { v.minimumPathDbm = -80.0f; },
       [](const SceneRenderView& s) { return s.minimumPathDbm; }},
      {"coverage low", [](ViewSettings& v) { v.coverageLowDbm = -100.0f; },
       [](const SceneRenderView& s) { return s.coverageLowDbm; }},
      {"coverage high", [](ViewSettings& v) { v.coverageHighDbm = -20.0f; },
       [](const SceneRenderView& s) { return s.coverageHighDbm; }},
      {"section", [](ViewSettings& v) { v.rendering.section = SceneSection::verticalX; },
       [](const SceneRenderView& s) { return double(s.section); }},
      {"section position", [](ViewSettings& v) { v.rendering.sectionPosition = 0.25f; },
       [](const SceneRenderView& s) { return s.sectionPosition; }},
      {"bands", [](ViewSettings& v) { v.bands = false; },
       [](const SceneRenderView& s) { return s.bands; }},
      {"contacts", [](ViewSettings& v) { v.contacts = false; },
       [](const SceneRenderView& s) { return s.contacts; }},
      {"isolate", [](ViewSettings& v) { v.isolate = true; },
       [](const SceneRenderView& s) { return s.isolate; }},
      {"density", [](ViewSettings& v) { v.density = ParticleDensity::high; },
       [](const SceneRenderView& s) { return s.density; }},
      {"particle size", [](ViewSettings& v) { v.particleSize = 1.5f; },
       [](const SceneRenderView& s) { return s.particleSize; }},
      {"vertical spacing", [](ViewSettings& v) { v.verticalSpacing = 0.4f; },
       [](const SceneRenderView& s) { return s.verticalSpacing; }},
      {"trail", [](ViewSettings& v) { v.trailNs = 6.0f; },
       [](const SceneRenderView& s) { return s.trailNs; }},
      {"pulse interval", [](ViewSettings& v) { v.pulseIntervalNs = 20.0f; },
       [](const SceneRenderView& s) { return s.pulseIntervalNs; }},
  };
  const SceneRenderView base = sceneRenderView(ViewSettings{});
  for (const Case& c : cases) {
    // EXPECT_NE does not end the loop, so one run can report several settings, each under its
    // row's name.
    SCOPED_TRACE(c.name);
    // Fresh for each row. With a shared object, a field wired to an earlier row's setting would
    // still differ from the base and the mistake would pass.
    ViewSettings view;
    c.change(view);
    // Asks only for a difference, not for the value set: a path limit of 7 has to change the
    // field, but need not arrive as 7.
    EXPECT_NE(c.read(sceneRenderView(view)), c.read(base));
  }
  // The settings passed below are plain defaults, so the 1 can only come from this variable, read
  // during the conversion.
  coveragePalette = 1;
  EXPECT_EQ(sceneRenderView(ViewSettings{}).coveragePalette, 1);
  // Later tests in the same process would otherwise start with palette 1. The check above is an
  // EXPECT, so this line runs even when it fails; an ASSERT would return first.
  coveragePalette = 0;
}

}  // namespace
}  // namespace pelk
