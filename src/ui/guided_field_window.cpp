// The guided field's window, "Visualize waves here": transmitter, study area, display detail,
// the run's check and figures, the run and its progress.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>

#include "app/document_state.hpp"
#include "app/error_report.hpp"
#include "app/guided_field_state.hpp"
#include "app/local_volume_state.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/view_mode.hpp"
#include "i18n/element_name.hpp"
#include "i18n/translation.hpp"
#include "model/physical_constants.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/full_field_exchange.hpp"
#include "ui/floating_windows.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// Takes the spot where the next widget will start and moves it 12 right and 10 down, so it lies
// inside the button that follows. Call it directly before drawing that button, since each widget
// moves the cursor on.
glm::vec2 buttonPoint() {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  return {p.x + 12.0f, p.y + 10.0f};
}

// Needs at least one emitter: with a count of 0 the clamp below would get an upper bound of -1,
// under its lower bound. guideContent returns early in that case.
void transmitterChoice(const GuidedFieldRecords& r) {
  GuidedFieldState& g = r.guidedField;
  const Project& project = r.document.project;
  ui::SeparatorText("1. Transmitter");
  // The stored index can outlive the emitter it pointed to; with 2 emitters left, an index of 3
  // becomes 1. guideWavelength later in the frame relies on this range.
  g.emitter = std::clamp(g.emitter, 0, project.emitterCount() - 1);
  const std::string chosen = shownElementName(project.emitter(g.emitter).name);
  if (ui::BeginComboAsShown("Transmitter", chosen.c_str())) {
    for (int32_t i = 0; i < project.emitterCount(); ++i) {
      // Scoping the ID by index keeps entries apart when two transmitters share a name.
      const ui::IdScope scope{int(i)};
      const std::string name = shownElementName(project.emitter(i).name);
      if (ImGui::Selectable(name.c_str(), i == g.emitter)) {
        // The comparison has to come before the assignment, or it would never see a difference.
        // Picking the current entry again passes false.
        workspaceChanged(r.document, i != g.emitter);
        g.emitter = i;
      }
      recordItem(name.c_str(), name);
    }
    ImGui::EndCombo();
  }
}

void studyAreaControls(const GuidedFieldRecords& r) {
  GuidedFieldState& g = r.guidedField;
  ui::SeparatorText("2. Study area");
  g.drawButtonPoint = buttonPoint();
  if (actionButton(g.drawing ? "Drawing enabled - drag on plan" : "Draw area on plan")) {
    g.drawing = true;
    // Drops whatever gesture the plan had under way (canvas drag, wall chain, measurement,
    // selection drag), so that the next drag starts from a clean state and is not taken as its
    // continuation.
    g.dragging = false;
    r.mainWindow.viewMode = ViewMode::plan;
    r.plan.canvasDrag = PlanDrag::none;
    r.plan.wallChainActive = false;
    r.plan.measureStarted = false;
    r.plan.selectionDrag = SelectionDrag{};
    commitEdit(r.document);
  }
  if (g.drawing) ImGui::TextDisabled("%s", translate("Drag to draw / Esc to cancel"));
  if (g.hasArea) textTranslated("Area %.3f x %.3f m", g.high.x - g.low.x, g.high.y - g.low.y);
  // The toggle writes g.saved in place, so the note below and the cell count in preflightSummary
  // already follow the new value in this frame.
  workspaceChanged(r.document, toggleSwitch("Use existing saved regions", &g.saved));
  helpNote("Study regions", g.saved ? "Includes all saved regions."
                                    : "Auto: 2-4 objects. Replaces saved regions.");
}

// Indexes the emitter without a check, so it must run after transmitterChoice has clamped the
// index.
double guideWavelength(const GuidedFieldRecords& r) {
  return freeSpaceWavelengthM(double(r.document.project.emitter(r.guidedField.emitter).frequency));
}

// True when a setting changed.
bool detailControls(const GuidedFieldRecords& r) {
  GuidedFieldState& g = r.guidedField;
  ui::SeparatorText("3. Detail and result");
  const char* details[] = {"Quick preview", "Balanced", "Fine detail"};
  // The combo index is cast to and from GuideDetail, so the labels must stay in the order of the
  // enumerators. The same holds for the views and ViewMode below.
  int detail = int(g.quality);
  bool changed = ui::Combo("Detail", &detail, details, 3);
  if (changed) g.quality = GuideDetail(detail);
  // With |= the input is drawn even when changed is already true; a short-circuiting || would make
  // the field vanish for the frame in which the detail changes.
  changed |= ui::InputFloat("Base height / m", &g.base, 0.05f, 0.25f, "%.3f");
  // Quick preview samples a single plane, so a height range has no meaning there and its input is
  // hidden.
  if (g.quality != GuideDetail::quickPreview)
    changed |= ui::InputFloat("Height range / m", &g.depth, 0.05f, 0.25f, "%.3f");
  const char* views[] = {"2D", "3D", "Split view"};
  int view = int(g.resultView);
  if (ui::Combo("Open result in", &view, views, 3)) {
    g.resultView = ViewMode(view);
    changed = true;
  }
  // Computed after the inputs, so the figures match this frame's edits. A side of 64 with 8 layers
  // shows 64 x 64 x 8 = 32768 samples.
  const GuidedSampling s = guidedSampling(g, guideWavelength(r));
  textTranslated("%d field samples (%d x %d x %d)", s.side * s.side * s.layers, s.side, s.side,
                 s.layers);
  helpNote("Display detail, not accuracy",
           "Detail controls display sampling, not solver accuracy. Quick is one plane; the other "
           "options sample a volume.");
  return changed;
}

// The run's check and what it will solve; false when the run cannot start.
bool preflightSummary(const GuidedFieldRecords& r) {
  // The preflight returns the material regions and fills settings through its argument; it reports
  // a refusal by throwing, which becomes a message and a false result here.
  const GuidedFieldState& g = r.guidedField;
  std::vector<VolumeStudySettings> settings;
  std::vector<HybridRegion> regions;
  try {
    regions = r.commands.preflight(settings);
  } catch (const std::exception& failure) {
    // Shown every frame: the guidance alone, without a diagnostics entry each time.
    wrappedText(translate(explainError(failure.what()).c_str()));
    return false;
  }
  // Saved regions already have grids, so their cells are counted; otherwise the count is predicted
  // as resolution cubed per region. Two regions at resolution 100 give 2e6 cells, shown as 2.00
  // million.
  double cells = 0.0;
  if (g.saved) {
    for (const SharedExchangeDomain& d : r.localVolume.exchangeStudy.regions)
      cells += double(d->grid.cells.size());
  } else {
    for (const VolumeStudySettings& s : settings) cells += std::pow(double(s.resolution), 3.0);
  }
  textTranslated("%u material [[region|regions]] | %.2f million grid cells",
                 unsigned(regions.size()), cells / 1e6);
  helpNote("Duration depends on convergence",
           "Grid cells set solving workload; field samples set display workload.");
  if (ui::TreeNode("Included material regions")) {
    for (std::size_t i = 0; i < regions.size(); ++i)
      textTranslated("Region %u: %u [[wall|walls]], %u [[object|objects]]", unsigned(i + 1),
                     unsigned(regions[i].walls.size()), unsigned(regions[i].furniture.size()));
    ImGui::TreePop();
  }
  return true;
}

void waveDetailHint(const GuidedFieldRecords& r) {
  const GuidedFieldState& g = r.guidedField;
  if (!g.hasArea) return;
  if (!guidedSampling(g, guideWavelength(r)).waves)
    wrappedText(translate("Magnitude only: reduce the area or height range for wave detail."));
}

void runProgress(const GuidedFieldRecords& r) {
  GuidedFieldState& g = r.guidedField;
  const LocalVolumeState& v = r.localVolume;
  // At least 1 is used as the divisor, so an empty plan gives a fraction of 0 instead of dividing
  // by zero. One of four regions prepared fills the bar to 0.25.
  if (g.stage == GuideStage::preparingObjects) {
    const double planned = double(std::max<std::size_t>(1, g.plannedRegions.size()));
    ImGui::ProgressBar(float(double(g.prepared) / planned), ImVec2(-FLT_MIN, 0.0f),
                       translate("Preparing objects"));
  } else if (g.stage == GuideStage::solving) {
    textTranslated("Solving: iteration %u", unsigned(v.exchangeStudy.exchange->iteration + 1));
    const double solve =
        v.exchangeStudy.exchange->complete ? 1.0 : v.exchangeStudy.exchange->regionProgress();
    ImGui::ProgressBar(float(solve), ImVec2(-FLT_MIN, 0.0f), translate("Current local solve"));
  } else if (g.stage == GuideStage::sampling) {
    ImGui::ProgressBar(float(v.sliceJob->fraction()), ImVec2(-FLT_MIN, 0.0f),
                       translate("Sampling field"));
  }
  // guideContent calls this after its disabled block has closed, which keeps the button usable
  // while the settings are locked.
  if (actionButton("Cancel calculation")) r.commands.cancel();
}

void guideContent(const GuidedFieldRecords& r) {
  GuidedFieldState& g = r.guidedField;
  const LocalVolumeState& v = r.localVolume;
  if (r.document.project.emitterCount() == 0) {
    wrappedText(translate("Add an emitter to choose a wave study area."));
    return;
  }
  {
    // Disables everything down to the end of this block, the run button included.
    ui::Disabled running(r.commands.controlsRefused());
    transmitterChoice(r);
    studyAreaControls(r);
    workspaceChanged(r.document, detailControls(r));
    // Runs after the controls, so the check sees the values as edited in this frame.
    const bool passed = preflightSummary(r);
    waveDetailHint(r);
    // A run needs a passed check, no active exchange, audit, slice job or other study, and no area
    // drawing in progress.
    const bool free = passed && !v.exchangeStudy.exchange->active() &&
                      !v.exchangeStudy.audit->active() && !v.sliceJob->active() &&
                      !r.commands.anyStudyRunning() && !g.drawing;
    ui::Disabled blocked(!free);
    g.runButtonPoint = buttonPoint();
    if (actionButton("Run and visualize", ImVec2(-FLT_MIN, 30.0f))) r.commands.start();
  }
  if (g.stage != GuideStage::idle) runProgress(r);
  if (!g.status.empty()) wrappedText(translate(g.status.c_str()));
  helpNote("Saved regions; vacuum between",
           "Green: included geometry. Gold: material region bounds. Orange: excluded. Other "
           "transmitters are excluded; space between regions is vacuum. Interior field samples "
           "may be unavailable.");
  // The stage is tested first, so the button does not even appear during a run.
  if (g.stage == GuideStage::idle && actionButton("Advanced region setup")) {
    // Takes effect on the next frame, when guidedFieldWindow returns at its first line; the
    // drawing flags are therefore reset here, or the plan would stay armed with the guide gone.
    g.open = false;
    g.drawing = g.dragging = false;
    r.commands.openExchangeControls();
  }
}

}  // namespace

void guidedFieldWindow(const GuidedFieldRecords& r) {
  if (!r.guidedField.open) return;
  // Size and position are first-use defaults; later the user's own placement is kept.
  ImGui::SetNextWindowSize(ImVec2(490.0f, 800.0f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowPos(ImVec2(20.0f, 60.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Visualize waves here", &r.guidedField.open);
  // The window's close button clears the flag during construction above, so this is the frame in
  // which closing is noticed. It must precede the next return, which also skips the content of a
  // collapsed window.
  if (!r.guidedField.open) r.commands.closed();
  if (!window) return;
  CompactStyleScope compact;
  // compactToggles is shared beyond this window, so its old value is put back on both ways out;
  // without the catch, an exception from the content would leave toggles elsewhere compact.
  const bool wasCompact = compactToggles;
  compactToggles = true;
  try {
    guideContent(r);
  } catch (...) {
    compactToggles = wasCompact;
    throw;
  }
  compactToggles = wasCompact;
}

}  // namespace pelk
