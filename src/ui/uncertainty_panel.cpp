// The Uncertainty tab: plausible materials of one wall, one frozen map per scenario, and the
// per-cell minimum, maximum or spread over them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/document_state.hpp"
#include "app/exploration_state.hpp"
#include "app/exploration_view_state.hpp"
#include "app/study_map_image.hpp"
#include "i18n/translation.hpp"
#include "ui/exploration_panels.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// The order must follow the values of `ScenarioMap`, because the chosen index is cast straight to
// it.
constexpr const char* const kResults[] = {"Minimum signal", "Maximum signal", "Scenario spread"};

void materialAssumptions(const ExplorationTabContext& tab) {
  ExplorationState& s = tab.exploration;
  // The field counts walls from 1, while `s.wall` is an index from 0.
  int number = s.wall + 1;
  if (workspaceChanged(tab.document, ui::InputInt("Wall number", &number, 1, 100)))
    s.wall = number - 1;
  const int32_t walls = int32_t(tab.document.project.walls.size());
  if (walls == 0) {
    ImGui::TextUnformatted(translate("Draw a wall before running this study."));
    return;
  }
  // The field accepts up to 100 whatever the project holds, so the index is limited before it is
  // used. With 8 walls an entry of 50 gives index 49, which becomes 7 and shows as #8.
  s.wall = std::clamp(s.wall, 0, walls - 1);
  const Wall& wall = tab.document.project.walls[std::size_t(s.wall)];
  textTranslated("Selected wall #%d: %s", s.wall + 1, wall.id.c_str());
  // A layered wall keeps this label; the homogeneous branch replaces it, because the same
  // `variation` then stands for thickness.
  const char* slider = "Property variation";
  if (wall.layers.empty()) {
    ImGui::TextUnformatted(translate("Plausible homogeneous materials:"));
    const char* const names[] = {"Plasterboard (approx.)", "Brick (approx.)", "Concrete (approx.)",
                                 "Glass (approx.)", "Wood (approx.)"};
    // The switches stand in rows of three and two. `presets[i]` belongs to the name at the same
    // place, so both orders must change together.
    for (std::size_t i = 0; i < std::size(names); ++i) {
      if (i != 0 && i != 3) ImGui::SameLine();
      workspaceChanged(tab.document, toggleSwitch(names[i], &s.presets[i]));
    }
    slider = "Thickness variation";
  } else {
    helpNote("Vary layers; preserve air gaps",
             "Layered wall: vary dielectric contrast and conductivity across its layers; preserve "
             "air gaps and thickness.");
  }
  // Stored as a fraction: 0.15 is shown below as +/-15%.
  workspaceChanged(tab.document, ui::SliderFloat(slider, &s.variation, 0.0f, 0.4f, "%.2f"));
  textTranslated("Variation: +/-%.0f%%", s.variation * 100.0f);
  if (iconButton("Run material scenarios", actionIcon("Run material scenarios")))
    tab.runStudy(ExplorationStudy::materialScenarios);
}

}  // namespace

void uncertaintyPanel(const ExplorationTabContext& tab) {
  ExplorationState& exploration = tab.exploration;
  DocumentState& document = tab.document;
  ExplorationViewState& explorationView = tab.explorationView;

  ExplorationState& s = exploration;
  helpNote("Scenario range, not probability",
           "Explore plausible assumptions for one wall. Minimum, maximum and spread cover tested "
           "scenarios; they are not a probability or a guaranteed bound.");
  if (flagSection("Material assumptions", s.uncertaintySettings)) materialAssumptions(tab);
  // Everything below reads the first finished scenario or the envelope, so it needs at least one
  // result.
  if (s.uncertainty.empty()) return;

  const CoverageSnapshot& first = s.uncertainty.front();
  // `identity` is compared with the current project's JSON, so an edit marks the results as old
  // but keeps them on show.
  if (frameProjectJson(document) != first.identity)
    warningText("Project changed. These are earlier scenario results.", ImVec4(1.0f, 0.75f, 0.4f, 1.0f));
  textTranslated("%u completed [[scenario|scenarios]]. Controls above apply to the next run.",
                 unsigned(s.uncertainty.size()));
  int shown = int(s.uncertaintyMode);
  if (ui::Combo("Result", &shown, kResults, int(std::size(kResults)))) {
    s.uncertaintyMode = ScenarioMap(shown);
    clearComparisonCaptures(explorationView);
  }
  const CoverageEnvelope& e = s.envelope;
  std::vector<float> values;
  if (s.uncertaintyMode == ScenarioMap::minimum) {
    values = e.minimumDbm;
  } else if (s.uncertaintyMode == ScenarioMap::maximum) {
    values = e.maximumDbm;
  } else {
    // The shorter length keeps both reads in range. A cell that runs from -72 to -50 dBm gets a
    // spread of 22 dB.
    values.resize(std::min(e.minimumDbm.size(), e.maximumDbm.size()));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = e.maximumDbm[i] - e.minimumDbm[i];
  }
  const bool spread = s.uncertaintyMode == ScenarioMap::spread;
  ImGui::TextUnformatted(translate(spread ? "Dark: stable / gold: sensitive | 0 to 20 dB spread"
                                          : "Same -95 to -30 dBm scale | amber: unavailable in any scenario"));
  // Keeps 100 px free below the map but does not let its height fall under 130: 400 px available
  // gives 300, and 200 px gives 130.
  const ImVec2 available = ImGui::GetContentRegionAvail();
  tab.drawStudyMap(first, values, e.valid, 0, spread ? StudyMapMode::spread : StudyMapMode::levels,
               {available.x, std::max(available.y - 100.0f, 130.0f)}, true);
  if (ui::TreeNode("Completed assumptions")) {
    for (const CoverageSnapshot& map : s.uncertainty) ImGui::BulletText("%s", translate(map.label.c_str()));
    ImGui::TreePop();
  }
}

}  // namespace pelk
