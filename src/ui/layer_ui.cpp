// The wall layer editor: RF screen, assembly presets, reference materials and the layers of the
// selected wall.
#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <source_location>
#include <string>

#include "app/app_edit.hpp"
#include "app/app_wall_materials.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "app/main_window_state.hpp"
#include "app/view_settings.hpp"
#include "field2d/wall_openings.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "materials/wall_materials.hpp"
#include "render/renderer.hpp"
#include "ui/layer_ui.hpp"
#include "ui/sidebar_panels.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// What the editor's parts read and change.
struct LayerRecords {
  // All members are references to the caller's objects, so the struct must not outlive the
  // layerEditor call that fills it. Wall changes go through document with beginEdit and changed;
  // viewSettings and renderer are only read.
  DocumentState& document;
  MainWindowState& mainWindow;
  CoverageState& coverage;
  const ViewSettings& viewSettings;
  const Renderer& renderer;
};

constexpr float kMinTotalThicknessM = 0.03f;
constexpr float kMaxTotalThicknessM = 1.0f;
// The maximum thickness less one air layer: a 0.95 m wall grows to exactly 1.00 m.
constexpr float kMaxThicknessForAirLayerM = 0.95f;
constexpr float kAirLayerM = 0.05f;
constexpr std::size_t kMaxLayers = 8;
constexpr float kLayerFieldWidthPx = 90.0f;
constexpr const char* kTableReferenceFormat = "ITU-R P.2040-1 Table 3 at {:.2f} GHz";
constexpr const char* kPassiveFitStatus =
    "Passive fit: max epsilon error {:.1f}%, loss error {:.1f}% over 1-7 GHz.";

// The position is the preset number passed to applyAssemblyPreset, so the order must match what
// that function expects.
constexpr std::array<const char*, 3> kAssemblies = {
    "Homogeneous", "Plasterboard / air / plasterboard", "Brick / air / brick"};

// The five catalogue names as combo items; the chosen row, or -1.
int32_t catalogueChoice() {
  int32_t chosen = -1;
  for (int32_t row = 0; row < kWallMaterialCount; ++row) {
    const ui::IdScope scope{int(row)};
    const char* shown = translateLabel(kWallMaterials[std::size_t(row)].name);
    if (ImGui::Selectable(shown, false)) chosen = row;
    recordItem(kWallMaterials[std::size_t(row)].name, shown);
  }
  return chosen;
}

// One complete edit of the wall at `index`.
template <typename Change>
void editWall(const LayerRecords& r, std::size_t index, Change change) {
  beginEdit(r.document);
  // The wall is looked up after beginEdit, since that call may move the walls. The commit follows
  // at once, which suits clicks and switches; drags in advancedLayers take another path.
  change(r.document.project.walls[index]);
  changed(r.document, r.mainWindow, r.coverage);
  commitEdit(r.document);
}

void rfScreen(const LayerRecords& r, std::size_t index) {
  // The switch works on a copy, so the project changes only inside editWall. The flag is then read
  // again by index, and the note appears or goes in the same frame.
  bool screen = r.document.project.walls[index].rfOpaqueScreen;
  if (toggleSwitch("Opaque screen / RF top diffraction", &screen))
    editWall(r, index, [&](Wall& w) { w.rfOpaqueScreen = screen; });
  if (r.document.project.walls[index].rfOpaqueScreen)
    helpNote("Ideal conducting RF screen",
             "Ideal thin conducting RF screen with polarization-dependent top-edge diffraction. "
             "Open apertures remain open. Very close or grazing edge paths are unavailable. "
             "Specular reflection and its top-edge correction are included on the source side. "
             "Side-edge and multiple-edge diffraction remain unsupported. Only open apertures "
             "transmit in this RF mode; continuous-field material is unchanged.");
}

void assemblyCombo(const LayerRecords& r, std::size_t index) {
  // An empty layer list is what marks a wall as homogeneous. A layered wall does not keep which
  // preset made it, so only the first row can be shown as selected.
  const bool homogeneous = r.document.project.walls[index].layers.empty();
  if (!ui::BeginCombo("Wall assembly", homogeneous ? "Homogeneous" : "Layered")) return;
  int32_t chosen = -1;
  for (std::size_t i = 0; i < kAssemblies.size(); ++i) {
    const char* shown = translateLabel(kAssemblies[i]);
    if (ImGui::Selectable(shown, i == 0 && homogeneous)) chosen = int32_t(i);
    recordItem(kAssemblies[i], shown);
  }
  ImGui::EndCombo();
  // Choosing the current assembly again applies it again.
  if (chosen >= 0)
    applyAssemblyPreset(r.document, r.mainWindow, r.coverage, r.document.project.walls[index],
                        chosen);
}

void applyTableMaterial(const LayerRecords& r, std::size_t index) {
  const float frequency = r.document.project.selectedEmitter().frequency;
  WallMaterial reference;
  // The lookup comes before the edit, so a failure is reported with the wall untouched and no edit
  // left open.
  try {
    reference = referenceMaterial(r.document.project.walls[index].material, frequency);
  } catch (const std::exception& failure) {
    r.mainWindow.status = reportError(failure.what(), std::source_location::current());
    return;
  }
  editWall(r, index, [&](Wall& w) {
    // The single layer takes the wall's full thickness, so the total stays the same. At 2.4 GHz
    // the reference reads "ITU-R P.2040-1 Table 3 at 2.40 GHz".
    WallLayer layer = newWallLayer(w.thickness, reference.epsilon, reference.sigma);
    layer.reference = fmt::format(kTableReferenceFormat, frequency);
    w.layers = {layer};
  });
}

void layeredSummary(const LayerRecords& r, std::size_t index) {
  const Wall& wall = r.document.project.walls[index];
  helpNote("Layers set physical thickness",
           "Layers affect continuous-field solvers and isotropic RF slab transmission. The 3D "
           "shell shows total thickness.");
  wrappedText(fmt::sprintf(translate("Total: %.3f m"), wall.thickness));
  helpNote("Reapply after GHz changes",
           "ITU reference values are frozen at the chosen GHz. Reapply after frequency changes; "
           "use the separate passive broadband fit for a frequency-dependent response.");
  // From here on it is only about the grid warning, which needs the continuous field on, a
  // configured stepper with cells, and a wall at least as high as the receiver. The first missing
  // condition ends the summary.
  if (!r.viewSettings.field) {
    wrappedText(translate("Enable Continuous field to assess layer resolution."));
    return;
  }
  const FieldStepper& field = r.renderer.field;
  if (!field.configured || field.study.cells <= 0) return;
  if (wall.height < r.document.project.currentReceiver.position.z) return;
  // The spacing is taken across this wall from the grid's dx and dy, so the verdict depends on the
  // wall's direction as well as on the grid.
  if (!layersUnderResolved(wall, normalSpacing(wall, field.study.dx, field.study.dy))) return;
  {
    // The block limits the warning colour to the heading; the explanation after it has the normal
    // text colour.
    const ui::StyleColors warning(ImGuiCol_Text, readableColor(ImVec4(1.0f, 0.7f, 0.3f, 1.0f)));
    ImGui::TextUnformatted(translate("Under-resolved layers"));
  }
  wrappedText(translate("Layers too thin for this grid. Increase simulation resolution."));
}

// The fields of one layer on a copy; true when any of them changed it.
bool layerFields(const LayerRecords& r, WallLayer& layer) {
  bool change = false;
  const float frequency = r.document.project.selectedEmitter().frequency;
  if (fittedCombo(compactLabel("Reference material").c_str(),
                  translate("ITU 2015 / at emitter GHz"))) {
    const int32_t row = catalogueChoice();
    ImGui::EndCombo();
    if (row >= 0) {
      try {
        // Fetched into a local first, so a failure leaves every field of the layer as it was.
        const WallMaterial reference = referenceMaterial(row, frequency);
        layer.epsilon = reference.epsilon;
        layer.sigma = reference.sigma;
        // A table value is a plain isotropic material at one frequency, so the Debye term and both
        // principal values are cleared; otherwise parts of the former material would stay mixed
        // in. Thickness is kept.
        layer.debyeDelta = 0.0f;
        layer.epsilonX = 0.0f;
        layer.epsilonY = 0.0f;
        layer.reference = fmt::format(kTableReferenceFormat, frequency);
        change = true;
      } catch (const std::exception& failure) {
        r.mainWindow.status = reportError(failure.what(), std::source_location::current());
      }
    }
  }
  if (fittedCombo(compactLabel("Broadband reference").c_str(),
                  translate("Passive ITU fit / 1-7 GHz"))) {
    const int32_t row = catalogueChoice();
    ImGui::EndCombo();
    // A failed fit is not caught here: it leaves the panel with the layer unchanged.
    if (row >= 0) {
      const ReferencePoleFit fit = fitReferencePole(row);
      // The fit replaces the whole layer, including its thickness, which belongs to the wall and
      // not to the material. It is saved here and put back.
      const float thickness = layer.thickness;
      layer = fit.layer;
      layer.thickness = thickness;
      r.mainWindow.status =
          fmt::format(kPassiveFitStatus, fit.maxEpsilonError * 100.0, fit.maxLossError * 100.0);
      change = true;
    }
  }

  // Taken after both combos on purpose: a material just chosen there is already in the copy and
  // keeps its reference text. Only what the fields below change counts as a hand edit.
  const WallLayer before = layer;
  const auto field = [&](const char* label, float* value, float speed, float min, float max,
                         const char* format, ImGuiSliderFlags flags = 0) {
    ImGui::SetNextItemWidth(kLayerFieldWidthPx);
    // With |= the widget is drawn even when change is already true. Writing change = change || ...
    // would skip the fields after the first changed one.
    change |= ui::DragFloat(label, value, speed, min, max, format,
                            ImGuiSliderFlags_AlwaysClamp | flags);
  };
  field("Thickness / m", &layer.thickness, 0.001f, 0.005f, 1.0f, "%.3f");
  field("Permittivity", &layer.epsilon, 0.05f, 1.0f, 20.0f, "%.2f");
  field("Conductivity", &layer.sigma, 0.001f, 0.0f, 1.0f, "%.4f S/m");
  field("Debye strength", &layer.debyeDelta, 0.05f, 0.0f, 80.0f, "%.2f");
  // The relaxation time matters only with a Debye strength above zero, so it is hidden otherwise.
  // The static value is the sum of both: permittivity 4 with strength 2 shows 6.00.
  if (layer.debyeDelta > 0.0f) {
    field("Relaxation / ns", &layer.debyeTauNs, 0.0001f, 0.0001f, 100.0f, "%.4f",
          ImGuiSliderFlags_Logarithmic);
    wrappedText(fmt::sprintf(translate("Static epsilon: %.2f"), layer.epsilon + layer.debyeDelta));
  }
  // Values edited by hand are the user's own; a thickness keeps the provenance.
  if (layer.epsilon != before.epsilon || layer.sigma != before.sigma ||
      layer.debyeDelta != before.debyeDelta || layer.debyeTauNs != before.debyeTauNs)
    layer.reference.clear();

  // Zero in both axes stands for an isotropic layer. Switching on starts both axes at the layer's
  // permittivity, and switching off writes zeros. The axis fields are clamped to at least 1, so
  // dragging them cannot turn the mode off.
  bool directional = layer.epsilonX > 0.0f || layer.epsilonY > 0.0f;
  if (toggleSwitch("Directional permittivity", &directional)) {
    layer.epsilonX = directional ? layer.epsilon : 0.0f;
    layer.epsilonY = directional ? layer.epsilon : 0.0f;
    change = true;
  }
  if (directional) {
    const auto principal = [&](const char* label, float* value) {
      change |= ui::DragFloat(label, value, 0.05f, 1.0f, 20.0f, "%.2f",
                              ImGuiSliderFlags_AlwaysClamp);
    };
    principal("Principal X epsilon", &layer.epsilonX);
    principal("Principal Y epsilon", &layer.epsilonY);
    change |= ui::SliderFloat("Material angle / degrees", &layer.tensorAngle, -180.0f, 180.0f,
                              "%.1f");
    helpNote("Material axes follow rotation",
             "The material axes rotate relative to the floor plan. TEz uses these values; TMz "
             "uses the vertical permittivity above. Conductivity and Debye strength are "
             "isotropic.");
  }
  // Compared separately from the values above because the switch and the axis fields come later.
  // Switching the mode on already counts, as the axes leave zero.
  if (layer.epsilonX != before.epsilonX || layer.epsilonY != before.epsilonY ||
      layer.tensorAngle != before.tensorAngle)
    layer.reference.clear();
  return change;
}

void advancedLayers(const LayerRecords& r, std::size_t index) {
  if (!ui::TreeNode("Advanced layers")) return;
  helpNote("Layers: wall right to left",
           "Order: right side to left side of the wall from endpoint A to B. Reversing the order "
           "preserves the wall path.");
  if (actionButton("Reverse layers"))
    editWall(r, index, [](Wall& w) { std::reverse(w.layers.begin(), w.layers.end()); });

  // The removal waits until the loop is over: erasing a layer inside it would shift the indices
  // that the remaining rows and their ids use.
  std::optional<std::size_t> removal;
  for (std::size_t i = 0; i < r.document.project.walls[index].layers.size(); ++i) {
    const ui::IdScope scope{int(i)};
    // The fields edit a copy, which reaches the project only if the resulting total is accepted
    // below.
    WallLayer layer = r.document.project.walls[index].layers[i];
    textTranslated("Layer %d", int(i + 1));
    if (!layer.reference.empty()) wrappedText(translate(layer.reference.c_str()));
    if (layerFields(r, layer)) {
      // The new total is the edited thickness plus all the other layers. With 0.0125, 0.05 and
      // 0.0125 m, dragging the middle layer to 0.10 gives 0.125 m and is accepted. A single layer
      // dragged to 0.02 m falls below the minimum.
      float total = layer.thickness;
      const std::vector<WallLayer>& layers = r.document.project.walls[index].layers;
      for (std::size_t j = 0; j < layers.size(); ++j)
        if (j != i) total += layers[j].thickness;
      // A change that would take the wall out of its thickness range is dropped silently.
      if (total >= kMinTotalThicknessM && total <= kMaxTotalThicknessM) {
        // Must come before the wall reference is taken, because it may move the walls. The
        // thickness is written together with the layer so that it stays the sum of the layers.
        beginEdit(r.document);
        Wall& wall = r.document.project.walls[index];
        wall.layers[i] = layer;
        wall.thickness = total;
        changed(r.document, r.mainWindow, r.coverage);  // committed when the gesture ends
      }
    }
    // The last layer cannot be removed, since an empty list would turn the wall homogeneous.
    if (r.document.project.walls[index].layers.size() >= 2 && actionButton("Remove layer"))
      removal = i;
  }
  if (removal) {
    const Wall& wall = r.document.project.walls[index];
    const float rest = wall.thickness - wall.layers[*removal].thickness;
    // A removal that leaves too little does nothing: taking the 0.05 m layer out of a 0.075 m wall
    // would leave 0.025 m, below 0.03 m.
    if (rest >= kMinTotalThicknessM)
      editWall(r, index, [&](Wall& w) {
        w.layers.erase(w.layers.begin() + std::ptrdiff_t(*removal));
        w.thickness = rest;
      });
  }
  // Looked up again because the edits above may have moved the walls or changed the layers. Both
  // the layer count and the thickness must leave room, or the button is not drawn.
  const Wall& wall = r.document.project.walls[index];
  if (wall.layers.size() < kMaxLayers && wall.thickness <= kMaxThicknessForAirLayerM &&
      actionButton("Add 50 mm air layer"))
    editWall(r, index, [](Wall& w) {
      w.layers.push_back(newWallLayer(kAirLayerM, 1.0f, 0.0f));
      w.thickness += kAirLayerM;
    });
  helpNote("User-defined material values",
           "Total thickness must stay between 0.03 and 1 m. Permittivity and conductivity set "
           "the instantaneous response and DC loss. Debye strength adds a passive relaxation; at "
           "most four distinct relaxation times per project. User parameters are not measured "
           "fits.");
  ImGui::TreePop();
}

}  // namespace

bool layersUnderResolved(const Wall& wall, double normalSpacing) {
  // Written as a negation so that NaN is turned away along with zero and negative spacings.
  if (!(normalSpacing > 0.0)) return false;
  return std::any_of(wall.layers.begin(), wall.layers.end(), [&](const WallLayer& layer) {
    // A layer needs at least three grid spacings across it. At 0.01 m spacing a 0.0125 m layer is
    // under-resolved and one clearly above 0.03 m is not. One thin layer is enough for true; a
    // wall without layers gives false.
    return double(layer.thickness) < 3.0 * normalSpacing;
  });
}

// The wall must be an element of the document's own list: it is found by address, so a copy draws
// nothing. Screen and assembly come first, since both apply to any wall; the summary and the layer
// list need at least one layer.
void layerEditor(DocumentState& document, MainWindowState& mainWindow, CoverageState& coverage,
                 const ViewSettings& viewSettings, const Renderer& renderer, Wall& wall) {
  const LayerRecords r{document, mainWindow, coverage, viewSettings, renderer};
  // Edits may put back the project's before-state, which moves its walls: the editor holds the
  // wall by its place in the list, not by the reference.
  const auto found =
      std::find_if(r.document.project.walls.begin(), r.document.project.walls.end(),
                   [&](const Wall& w) { return &w == &wall; });
  if (found == r.document.project.walls.end()) return;
  const std::size_t index = std::size_t(found - r.document.project.walls.begin());
  rfScreen(r, index);
  assemblyCombo(r, index);
  if (r.document.project.walls[index].layers.empty()) {
    if (actionButton("Apply ITU 2015 material")) applyTableMaterial(r, index);
    // Tested again after the button: a material just applied gives the wall a layer, and the rest
    // of the editor appears in the same frame. If it failed or was not pressed, the list is still
    // empty and the editor ends here.
    if (r.document.project.walls[index].layers.empty()) return;
  }
  layeredSummary(r, index);
  advancedLayers(r, index);
}

}  // namespace pelk
