/*
 * Checks the sentence shown when a grid is too coarse, by filling in a study's settings and a
 * scene's resolution figures by hand, so that no volume is built. The advice depends on whether
 * the emitter and the wavelength are resolved, on the resolution needed and on how far the region
 * could shrink. Every row is asked for twice, in English and in French, and the whole text is
 * compared.
 */
#include <gtest/gtest.h>

#include <string>

#include "i18n/french_fixture.hpp"
#include "volume/volume_grid_advice.hpp"

namespace pelk {
namespace {

using VolumeGridAdvice = FrenchInterface;

TEST_F(VolumeGridAdvice, EachTriggerGetsItsAdviceInBothLanguages) {
  struct Case {
    const char* name;
    float radius;  // m; the default box: 96 cells along 0.4 m
    bool wavelengthResolved;
    uint32_t neededResolution;
    // With the waves unresolved, the advised region keeps twelve cells per wavelength at the
    // current resolution: 0.4 m x 4 / 12 gives 0.133 m. A result under 5 cm is left out of the
    // text, as with one cell per wavelength, where 0.4 / 12 is 0.033 m.
    float cellsPerWavelength;
    std::string english;
    std::string french;
  };
  // 96 grid points along 0.4 m have 95 intervals between them, about 4.21 mm each.
  const float spacing = 0.4f / 95.0f;
  // The last row shows which need wins when both fail. A radius of 0.0046 m is 1.09 cells, so the
  // emitter needs ceil(1.5 x 0.4 / 0.0046) + 1 = 132 points or 0.291 m. The waves alone would
  // settle for 100 points or 0.333 m. The text opens with the waves but gives the emitter's
  // stricter figures.
  const Case cases[] = {
      {"both resolved", 0.01f, true, 96, 20.0f, "", ""},
      // ceil(1.5 x 95) + 1 cells; the region that keeps 1.5 cells per radius, 0.4 / 1.5 m, is
      // rounded down to whole millimetres.
      {"emitter as wide as a cell", spacing, true, 96, 20.0f,
       "The grid is too coarse around the emitter. Set Grid resolution to at least 144, or reduce "
       "Region size to 0.266 m or less.",
       "La grille est trop grossière autour de l’émetteur. Réglez Résolution de grille au minimum "
       "à 144, ou réduisez Taille de région à 0.266 m ou moins."},
      {"emitter of a millimetre", 0.001f, true, 96, 20.0f,
       "The grid is too coarse around the emitter. This region needs a Grid resolution above the "
       "maximum of 512. At the current resolution, reduce Region size to 0.063 m or less. For "
       "larger regions, use Architectural field.",
       "La grille est trop grossière autour de l’émetteur. Cette région demande une Résolution de "
       "grille au-delà du maximum de 512. À cette résolution, réduisez Taille de région à 0.063 m "
       "ou moins. Pour des régions plus grandes, utilisez Champ architectural."},
      // Six cells per wavelength: half the span keeps twelve.
      {"six cells per wavelength", 0.01f, false, 200, 6.0f,
       "The grid is too coarse to simulate these waves. Set Grid resolution to at least 200, or "
       "reduce Region size to 0.200 m or less.",
       "La grille est trop grossière pour simuler ces ondes. Réglez Résolution de grille au "
       "minimum à 200, ou réduisez Taille de région à 0.200 m ou moins."},
      {"a region under 5 cm would do", 0.01f, false, 300, 1.0f,
       "The grid is too coarse to simulate these waves. Set Grid resolution to at least 300.",
       "La grille est trop grossière pour simuler ces ondes. Réglez Résolution de grille au "
       "minimum à 300."},
      {"beyond 512 cells", 0.01f, false, 600, 4.0f,
       "The grid is too coarse to simulate these waves. This region needs a Grid resolution above "
       "the maximum of 512. At the current resolution, reduce Region size to 0.133 m or less. For "
       "larger regions, use Architectural field.",
       "La grille est trop grossière pour simuler ces ondes. Cette région demande une Résolution "
       "de grille au-delà du maximum de 512. À cette résolution, réduisez Taille de région à "
       "0.133 m ou moins. Pour des régions plus grandes, utilisez Champ architectural."},
      {"beyond 512 cells and 5 cm", 0.01f, false, 2000, 1.0f,
       "The grid is too coarse to simulate these waves. This region needs a Grid resolution above "
       "the maximum of 512. For larger regions, use Architectural field.",
       "La grille est trop grossière pour simuler ces ondes. Cette région demande une Résolution "
       "de grille au-delà du maximum de 512. Pour des régions plus grandes, utilisez Champ "
       "architectural."},
      // 400 cubed exceeds the grid's point budget.
      {"a cube beyond capacity", 0.01f, false, 400, 8.0f,
       "The grid is too coarse to simulate these waves. This region exceeds the supported grid "
       "capacity. At the current resolution, reduce Region size to 0.266 m or less. For larger "
       "regions, use Architectural field.",
       "La grille est trop grossière pour simuler ces ondes. Cette région dépasse la capacité de "
       "grille prise en charge. À cette résolution, réduisez Taille de région à 0.266 m ou moins. "
       "Pour des régions plus grandes, utilisez Champ architectural."},
      // Both unresolved: the emitter asks for more cells and a smaller region than the waves.
      {"both unresolved", 0.0046f, false, 100, 10.0f,
       "The grid is too coarse to simulate these waves. Set Grid resolution to at least 132, or "
       "reduce Region size to 0.291 m or less.",
       "La grille est trop grossière pour simuler ces ondes. Réglez Résolution de grille au "
       "minimum à 132, ou réduisez Taille de région à 0.291 m ou moins."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeStudySettings settings;
    settings.radius = c.radius;
    VolumeScene scene;
    scene.wavelengthResolved = c.wavelengthResolved;
    scene.emitterRadiusCells = c.radius / spacing;
    // The flag is derived from the radius so that a row cannot contradict itself: 0.01 m is 2.4
    // cells and passes, 0.0046 m is 1.09 cells and does not.
    scene.emitterResolved = scene.emitterRadiusCells >= 1.5f;
    scene.neededResolution = c.neededResolution;
    scene.cellsPerWavelength = c.cellsPerWavelength;
    // The language is read when the advice is made, so it has to be set before each call: 1 gives
    // English and 0 French.
    interfaceLanguage = 1;
    EXPECT_EQ(volumeGridAdvice(settings, scene), c.english);
    interfaceLanguage = 0;
    EXPECT_EQ(volumeGridAdvice(settings, scene), c.french);
  }
}

}  // namespace
}  // namespace pelk
